#pragma once

#include "platform/ThreadCount.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

// A sort spread over the processors. The items are cut into runs, a few per
// worker thread; each worker takes the next run not yet taken, fills and
// sorts it, and so on until none is left. Then the range of all values is
// cut at splitters into as many parts, and each worker takes the next part
// not yet taken and merges the items of all runs that fall in it straight
// into the output. Taking work in turn rather than a fixed share each keeps
// every worker busy to the end when some start late or run slowly (a busy
// machine). The items' order must be total (no two alike), so the splitters
// part the items exactly.
//
// Nothing is touched before the workers fill the runs: each fresh page is
// first written by a worker, so the cost of fresh memory is spread over the
// workers too, and the merge writes only the output.
//
// A worker that throws (no memory) stops the sort: the others stop at their
// next run or part and stop waiting for the splitters, every thread ends,
// and Sort throws that on the calling thread.
template <typename Item>
class ParallelSort {
public:
    struct Range {
        size_t begin;
        size_t end;
    };

    // The workers worth having for `count` items: one for a short list (a
    // thread costs more than it saves there), at most one per processor.
    static size_t Workers(size_t count) {
        const size_t worth = count / kItemsPerWorker;
        return worth <= 1 ? 1 : std::min(worth, size_t(ThreadCount::Usable()));
    }

    ParallelSort(size_t count, size_t workers)
        : count_(count),
          workers_(std::max<size_t>(1, workers)),
          runs_(workers_ == 1 ? 1 : workers_ * kRunsPerWorker),
          items_(std::make_unique_for_overwrite<Item[]>(count)) {}

    size_t WorkerCount() const { return workers_; }
    Item* Items() { return items_.get(); }

    // Sorts the items: `fill(worker, range)` fills the items of a range and
    // sorts them by `less`, on the worker's own thread (the calling thread
    // being worker 0). Then `put(place, item)` is given every item with its
    // place in the order, by the worker that merges it; `ahead(item)` is told
    // of an item a few before it is compared, to ask early for what it points
    // to. Returns when all is done. What a worker throws is thrown here once
    // every worker has ended; when Merging() then says so, every item had
    // been filled and sorted in its run, and some were put.
    template <typename Fill, typename Less, typename Ahead, typename Put>
    void Sort(const Fill& fill, const Less& less, const Ahead& ahead, const Put& put) {
        const auto work = [&](size_t worker) {
            try {
                for (size_t run = nextRun_++; run < runs_ && stage_ != kFailed; run = nextRun_++) {
                    WorkerThreads::Taking("sort run", run);
                    fill(worker, RunOf(run));
                    if (++runsSorted_ == runs_)
                        PickSplitters(less);
                }
                for (int stage = stage_; stage == kSorting; stage = stage_)
                    stage_.wait(stage);
                for (size_t part = nextPart_++; part < runs_ && stage_ == kMerging; part = nextPart_++) {
                    WorkerThreads::Taking("sort merge", part);
                    MergePart(part, less, ahead, put);
                }
            } catch (...) {
                // Nobody waits for splitters that will never come.
                if (stage_.exchange(kFailed) == kMerging)
                    merged_ = true;
                stage_.notify_all();
                throw;
            }
        };
        if (const std::exception_ptr failure = WorkerThreads::Run(workers_, work))
            std::rethrow_exception(failure);
    }

    // Whether a failed sort had begun putting items.
    bool Merging() const { return merged_; }

private:
    // Below this many items per worker, a thread costs more than it saves.
    static constexpr size_t kItemsPerWorker = 10000;
    // Runs a worker may take.
    static constexpr size_t kRunsPerWorker = 4;
    // Splitters come from this many items of each run, evenly spaced: a
    // part is then about as large as a run, give or take one run.
    static constexpr size_t kSamplesPerRun = 32;
    // The items of a run lie in a row, what they point to anywhere.
    static constexpr size_t kLookAhead = 4;

    Range RunOf(size_t run) const { return {count_ * run / runs_, count_ * (run + 1) / runs_}; }

    // Called by the worker that sorted the last run: every run is sorted.
    template <typename Less>
    void PickSplitters(const Less& less) {
        std::vector<Item> samples;
        splitters_.resize(runs_);
        for (size_t run = 0; runs_ > 1 && run < runs_; ++run) {
            const Range whole = RunOf(run);
            const size_t size = whole.end - whole.begin;
            const size_t taken = std::min(size, kSamplesPerRun);
            for (size_t sample = 0; sample < taken; ++sample)
                samples.push_back(items_[whole.begin + size * sample / taken]);
        }
        std::sort(samples.begin(), samples.end(), less);
        for (size_t part = 1; part < runs_; ++part)
            splitters_[part] = samples[samples.size() * part / runs_];
        int sorting = kSorting;
        stage_.compare_exchange_strong(sorting, kMerging);
        stage_.notify_all();
    }

    // Part p holds the items from splitter p on, before splitter p + 1.
    template <typename Less, typename Ahead, typename Put>
    void MergePart(size_t part, const Less& less, const Ahead& ahead, const Put& put) {
        std::vector<Range> pieces;
        size_t place = 0;  // the items before the part
        for (size_t run = 0; run < runs_; ++run) {
            const Range whole = RunOf(run);
            Range piece = whole;
            if (part > 0)
                piece.begin = Below(whole, splitters_[part], less);
            if (part + 1 < runs_)
                piece.end = Below(whole, splitters_[part + 1], less);
            place += piece.begin - whole.begin;
            pieces.push_back(piece);
        }
        MergePieces(pieces, place, less, ahead, put);
    }

    // Where the items of the run that come before `item` end.
    template <typename Less>
    size_t Below(const Range& run, const Item& item, const Less& less) const {
        return size_t(std::lower_bound(&items_[run.begin], &items_[run.end], item, less) - &items_[0]);
    }

    // Merges the pieces (ranges of the sorted runs) with a tournament: each
    // item out costs one comparison per level of a tree over the pieces.
    template <typename Less, typename Ahead, typename Put>
    void MergePieces(const std::vector<Range>& pieces, size_t place, const Less& less, const Ahead& ahead,
                     const Put& put) const {
        std::vector<size_t> next;  // per piece, its first item not yet put
        for (const Range& piece : pieces)
            next.push_back(piece.begin);
        size_t leaves = 1;
        while (leaves < pieces.size())
            leaves *= 2;
        const auto beats = [&](size_t a, size_t b) {
            if (a >= pieces.size() || next[a] == pieces[a].end)
                return false;
            if (b >= pieces.size() || next[b] == pieces[b].end)
                return true;
            return less(items_[next[a]], items_[next[b]]);
        };
        // losers[node] for the inner nodes 1..leaves-1; winners[leaves + piece] = piece.
        std::vector<size_t> losers(leaves);
        std::vector<size_t> winners(2 * leaves);
        for (size_t leaf = 0; leaf < leaves; ++leaf)
            winners[leaves + leaf] = leaf;
        for (size_t node = leaves - 1; node >= 1; --node) {
            const size_t left = winners[2 * node];
            const size_t right = winners[2 * node + 1];
            const bool leftWins = beats(left, right);
            winners[node] = leftWins ? left : right;
            losers[node] = leftWins ? right : left;
        }
        size_t winner = winners[1];
        while (winner < pieces.size() && next[winner] != pieces[winner].end) {
            put(place++, items_[next[winner]]);
            ++next[winner];
            if (pieces[winner].end - next[winner] > kLookAhead)
                ahead(items_[next[winner] + kLookAhead]);
            for (size_t node = (leaves + winner) / 2; node >= 1; node /= 2) {
                if (beats(losers[node], winner))
                    std::swap(losers[node], winner);
            }
        }
    }

    size_t count_;
    size_t workers_;
    size_t runs_;                    // also the number of parts the merge is cut into
    std::unique_ptr<Item[]> items_;  // left unset: the workers write them first
    std::atomic<size_t> nextRun_ = 0;
    std::atomic<size_t> runsSorted_ = 0;
    std::vector<Item> splitters_;  // [p]: where part p begins (from part 1)
    // Runs being sorted, then parts merged; or a worker failed.
    static constexpr int kSorting = 0;
    static constexpr int kMerging = 1;
    static constexpr int kFailed = 2;
    std::atomic<int> stage_ = kSorting;
    std::atomic<bool> merged_ = false;  // failed after the merge began
    std::atomic<size_t> nextPart_ = 0;
};
