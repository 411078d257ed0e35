#pragma once

#include "platform/ThreadCount.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

// A sort spread over the processors. Splitters are picked first, on the
// calling thread, from items made at places spread evenly over all of them:
// they cut the range of values into parts of about a run's size. Then three
// stages each cut the work into pieces a worker thread takes in turn (the
// next one not yet taken), so that every worker stays busy to the end when
// some start late or run slowly (a busy machine):
//   1. each run's items are made, told their part and counted;
//   2. each run's items are made again and written where their part lies;
//   3. each part is sorted on its own and handed out.
// No part is merged with another: items of one part lie together and all
// come before the next part's, so a part sorted is its place in the order.
// Splitting and sorting compare items with different neighbours: comparing
// neighbours that are nearly alike (as a merge of sorted runs does) costs
// the most. The items' order must be total (no two alike), so the splitters
// part the items exactly, however many share a text.
//
// The items are made twice rather than kept in a first array and copied
// into their parts: a long list's sort at the start of the program writes
// only fresh memory, and each fresh page costs a page fault (10-50 µs on a
// virtual machine), far more than making an item again. Nothing is written
// before the workers start: each fresh page is first written by a worker, so
// the cost of fresh memory is spread over the workers too. All of it is
// taken on the calling thread, whose heap keeps what a sort frees for the
// next one (a worker's heap may give it back).
//
// A worker that throws (no memory) stops the sort: the others stop at their
// next piece and stop waiting for the next stage, every thread ends, and
// Sort throws that on the calling thread.
template <typename Item>
class ParallelSort {
public:
    struct Range {
        size_t begin;
        size_t end;
    };

    // The workers worth having for `count` items: one for a short list (a
    // thread costs more than it saves there), at most one per processor.
    static size_t Workers(size_t count) { return size_t(ThreadCount::For(qint64(count), kItemsPerWorker)); }

    ParallelSort(size_t count, size_t workers)
        : count_(count),
          workers_(std::max<size_t>(1, workers)),
          runs_(workers_ == 1 ? 1 : workers_ * kRunsPerWorker),
          spread_(std::make_unique_for_overwrite<Item[]>(count)),
          part_(runs_ == 1 ? nullptr : std::make_unique_for_overwrite<uint16_t[]>(count)) {}

    size_t WorkerCount() const { return workers_; }
    // Every item, in the order of the parts, once they were all spread
    // (Putting() says so after a failure): each keeps its place.
    const Item* Items() const { return spread_.get(); }

    // Sorts the items: `make(worker, place)` makes the item at a place, on
    // the worker's own thread (the calling thread being worker 0; the
    // samples are made there too, before the workers start), and
    // `remake(worker, place)` makes it again, the same, once `make` has been
    // called for it (maybe on another worker; a sort of one run makes each
    // item once, with `make`); `sortPart(worker, first,
    // last)` sorts a part's items by `less`. Then `put(place, item)` is
    // given every item with its place in the order, by the worker that
    // sorted its part. Returns when all is done. What a worker throws is
    // thrown here once every worker has ended; when Putting() then says so,
    // every item had been spread, and some were put.
    template <typename Make, typename Remake, typename Less, typename SortPart, typename Put>
    void Sort(const Make& make, const Remake& remake, const Less& less, const SortPart& sortPart, const Put& put) {
        PickSplitters(make, less);
        const auto work = [&](size_t worker) {
            try {
                Stage(
                    kCounting,
                    [&](size_t run) {
                        WorkerThreads::Taking("sort run", run);
                        CountParts(worker, run, make, less);
                    },
                    [&] { PlaceParts(); });
                Stage(
                    kSpreading,
                    [&](size_t run) {
                        WorkerThreads::Taking("sort spread", run);
                        Spread(worker, run, make, remake);
                    },
                    [] {});
                Stage(
                    kSortingParts,
                    [&](size_t part) {
                        WorkerThreads::Taking("sort part", part);
                        const Range range{partBegin_[part], partBegin_[part + 1]};
                        sortPart(worker, &spread_[range.begin], &spread_[range.begin] + (range.end - range.begin));
                        putting_ = true;
                        for (size_t place = range.begin; place < range.end; ++place)
                            put(place, spread_[place]);
                    },
                    [] {});
            } catch (...) {
                // Nobody waits for a stage that will never come.
                stage_ = kFailed;
                stage_.notify_all();
                throw;
            }
        };
        if (const std::exception_ptr failure = WorkerThreads::Run(workers_, work))
            std::rethrow_exception(failure);
    }

    // Whether a failed sort had begun putting items (then every item had
    // been spread).
    bool Putting() const { return putting_; }

private:
    // Below this many items per worker, a thread costs more processor time
    // than it saves wall time: a category of 170,000 rows is listed and
    // sorted as soon on 4 threads as on 8 (the sort alone a few milliseconds
    // later), for a fifth less processor time.
    static constexpr qint64 kItemsPerWorker = 40000;
    // Runs (and parts) a worker may take.
    static constexpr size_t kRunsPerWorker = 4;
    // Splitters come from this many items per part, evenly spaced over all:
    // a part is then about as large as a run.
    static constexpr size_t kSamplesPerPart = 32;

    // The stages in their order; every stage has as many pieces as there are runs.
    static constexpr int kCounting = 0;
    static constexpr int kSpreading = 1;
    static constexpr int kSortingParts = 2;
    static constexpr int kDone = 3;
    static constexpr int kFailed = 4;

    // Takes the stage's pieces in turn while the stage lasts; the worker that
    // ends its last piece calls `last` and starts the next stage. Then waits
    // for it (or for a failure).
    template <typename Piece, typename Last>
    void Stage(int stage, const Piece& piece, const Last& last) {
        for (size_t at = next_[stage]++; at < runs_ && stage_ == stage; at = next_[stage]++) {
            piece(at);
            if (++done_[stage] == runs_) {
                last();
                int now = stage;
                stage_.compare_exchange_strong(now, stage + 1);
                stage_.notify_all();
            }
        }
        for (int now = stage_; now == stage; now = stage_)
            stage_.wait(now);
    }

    Range RunOf(size_t run) const { return {count_ * run / runs_, count_ * (run + 1) / runs_}; }

    // On the calling thread, before the workers start.
    template <typename Make, typename Less>
    void PickSplitters(const Make& make, const Less& less) {
        counts_.assign(runs_ * runs_, 0);
        if (runs_ == 1)
            return;
        std::vector<Item> samples;
        const size_t taken = std::min(count_, runs_ * kSamplesPerPart);
        samples.reserve(taken);
        for (size_t sample = 0; sample < taken; ++sample)
            samples.push_back(make(0, count_ * sample / taken));
        std::sort(samples.begin(), samples.end(), less);
        for (size_t part = 1; part < runs_; ++part)
            splitters_.push_back(samples[samples.size() * part / runs_]);
    }

    // Part p holds the items from splitter p on (from part 1), before
    // splitter p + 1.
    template <typename Make, typename Less>
    void CountParts(size_t worker, size_t run, const Make& make, const Less& less) {
        const Range range = RunOf(run);
        // Counted here and stored once: the runs' counts lie side by side.
        std::vector<size_t> counts(runs_);
        if (runs_ == 1)
            counts[0] = range.end - range.begin;  // one part: its items are made once, as they are spread
        for (size_t at = range.begin; at < range.end && runs_ > 1; ++at) {
            const Item item = make(worker, at);
            const size_t part =
                size_t(std::upper_bound(splitters_.begin(), splitters_.end(), item, less) - splitters_.begin());
            part_[at] = uint16_t(part);
            ++counts[part];
        }
        std::copy(counts.begin(), counts.end(), counts_.begin() + std::ptrdiff_t(run * runs_));
    }

    // Called by the worker that counted the last run: where each part
    // begins, and within it where each run's items go, in the order of the
    // runs.
    void PlaceParts() {
        partBegin_.assign(runs_ + 1, 0);
        size_t place = 0;
        for (size_t part = 0; part < runs_; ++part) {
            partBegin_[part] = place;
            for (size_t run = 0; run < runs_; ++run) {
                const size_t count = counts_[run * runs_ + part];
                counts_[run * runs_ + part] = place;
                place += count;
            }
        }
        partBegin_[runs_] = place;
    }

    template <typename Make, typename Remake>
    void Spread(size_t worker, size_t run, const Make& make, const Remake& remake) {
        const Range range = RunOf(run);
        std::vector<size_t> places(counts_.begin() + std::ptrdiff_t(run * runs_),
                                   counts_.begin() + std::ptrdiff_t((run + 1) * runs_));
        if (runs_ == 1) {
            for (size_t at = range.begin; at < range.end; ++at)
                spread_[places[0]++] = make(worker, at);
            return;
        }
        for (size_t at = range.begin; at < range.end; ++at)
            spread_[places[part_[at]]++] = remake(worker, at);
    }

    size_t count_;
    size_t workers_;
    size_t runs_;                       // also the number of parts
    std::unique_ptr<Item[]> spread_;    // the items by part; left unset: the workers write them first
    std::unique_ptr<uint16_t[]> part_;  // per item, its part (runs_ stays far below 65,536); none for one run
    std::vector<Item> splitters_;       // [p - 1]: where part p begins
    std::vector<size_t> counts_;        // [run * runs_ + part]: its items, then where the next one goes
    std::vector<size_t> partBegin_;     // [p]: the place of part p's first item; [runs_]: the count
    std::atomic<size_t> next_[kDone] = {0, 0, 0};
    std::atomic<size_t> done_[kDone] = {0, 0, 0};
    std::atomic<int> stage_ = kCounting;
    std::atomic<bool> putting_ = false;  // failed after items were put
};
