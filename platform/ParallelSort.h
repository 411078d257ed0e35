#pragma once

#include <algorithm>
#include <barrier>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

// A sort spread over the processors: each worker thread fills and sorts its
// own share of the items, then every worker merges the part of all the sorted
// shares that falls in its own range of values, straight into the output. The
// items' order must be total (no two alike), so those ranges part the items
// exactly.
//
// Nothing is touched before the workers fill their shares: each fresh page is
// first written by the worker whose share it holds, so the cost of fresh
// memory is spread over the workers too, and the merge writes only the output.
template <typename Item>
class ParallelSort {
public:
    struct Share {
        size_t begin;
        size_t end;
    };

    // The workers worth having for `count` items: one for a short list (a
    // thread costs more than it saves there), at most one per processor.
    static size_t Workers(size_t count) {
        return std::clamp<size_t>(count / kItemsPerWorker, 1, std::max(1U, std::thread::hardware_concurrency()));
    }

    ParallelSort(size_t count, size_t workers)
        : count_(count),
          workers_(std::max<size_t>(1, workers)),
          items_(std::make_unique_for_overwrite<Item[]>(count)),
          splitters_(workers_),
          together_(std::ptrdiff_t(workers_)) {}

    size_t WorkerCount() const { return workers_; }
    Share ShareOf(size_t worker) const { return {count_ * worker / workers_, count_ * (worker + 1) / workers_}; }
    Item* Items() { return items_.get(); }

    // Runs `work(worker)` once for every worker, the calling thread being
    // worker 0; returns when all are done.
    template <typename Work>
    void Run(const Work& work) {
        std::vector<std::jthread> helpers;
        helpers.reserve(workers_ - 1);
        for (size_t worker = 1; worker < workers_; ++worker)
            helpers.emplace_back([&work, worker] { work(worker); });
        work(0);
    }

    // Called by every worker once its share is sorted by `less`: waits for
    // the other shares, then hands the worker's part of the merged items to
    // `put(place, item)` in order. `ahead(item)` is told of each item a few
    // before it is compared, to ask early for what it points to. The items
    // (and what they point to) must stay until every worker is done.
    template <typename Less, typename Ahead, typename Put>
    void Merge(size_t worker, const Less& less, const Ahead& ahead, const Put& put) {
        // Worker w's part is the items from splitter w on, before splitter
        // w + 1: each worker picks one, then all take theirs.
        together_.arrive_and_wait();
        if (worker > 0)
            splitters_[worker] = Splitter(worker, less);
        together_.arrive_and_wait();
        std::vector<Share> parts;
        size_t place = 0;  // the items before the part
        for (size_t share = 0; share < workers_; ++share) {
            const Share whole = ShareOf(share);
            Share part = whole;
            if (worker > 0)
                part.begin = Below(whole, splitters_[worker], less);
            if (worker + 1 < workers_)
                part.end = Below(part, splitters_[worker + 1], less);
            place += part.begin - whole.begin;
            parts.push_back(part);
        }
        MergeParts(parts, place, less, ahead, put);
    }

private:
    // Below this many items per worker, a thread costs more than it saves.
    static constexpr size_t kItemsPerWorker = 10000;
    // Splitters come from this many items of each share, evenly spaced: a
    // worker's part is then its share's size give or take 1/kSamples of all.
    static constexpr size_t kSamples = 256;
    // The items of a part lie in a row, what they point to anywhere.
    static constexpr size_t kLookAhead = 4;

    // The item ranked number / workers_ of the way among items evenly spaced
    // in every sorted share: from it on, about that many items of all come.
    template <typename Less>
    Item Splitter(size_t number, const Less& less) const {
        std::vector<Item> samples;
        for (size_t share = 0; share < workers_; ++share) {
            const Share whole = ShareOf(share);
            const size_t size = whole.end - whole.begin;
            const size_t taken = std::min(size, kSamples);
            for (size_t sample = 0; sample < taken; ++sample)
                samples.push_back(items_[whole.begin + size * sample / taken]);
        }
        const auto nth = samples.begin() + std::ptrdiff_t(samples.size() * number / workers_);
        std::nth_element(samples.begin(), nth, samples.end(), less);
        return *nth;
    }

    // Where the items of the part that come before `item` end.
    template <typename Less>
    size_t Below(const Share& part, const Item& item, const Less& less) const {
        return size_t(std::lower_bound(&items_[part.begin], &items_[part.end], item, less) - &items_[0]);
    }

    // Merges the parts (ranges of the sorted shares) with a tournament: each
    // item out costs one comparison per level of a tree over the parts.
    template <typename Less, typename Ahead, typename Put>
    void MergeParts(const std::vector<Share>& parts, size_t place, const Less& less, const Ahead& ahead,
                    const Put& put) {
        std::vector<size_t> next;  // per part, its first item not yet put
        for (const Share& part : parts)
            next.push_back(part.begin);
        size_t leaves = 1;
        while (leaves < parts.size())
            leaves *= 2;
        const auto beats = [&](size_t a, size_t b) {
            if (a >= parts.size() || next[a] == parts[a].end)
                return false;
            if (b >= parts.size() || next[b] == parts[b].end)
                return true;
            return less(items_[next[a]], items_[next[b]]);
        };
        // losers[node] for the inner nodes 1..leaves-1; losers[0] the winner.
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
        while (winner < parts.size() && next[winner] != parts[winner].end) {
            put(place++, items_[next[winner]]);
            ++next[winner];
            if (parts[winner].end - next[winner] > kLookAhead)
                ahead(items_[next[winner] + kLookAhead]);
            for (size_t node = (leaves + winner) / 2; node >= 1; node /= 2) {
                if (beats(losers[node], winner))
                    std::swap(losers[node], winner);
            }
        }
    }

    size_t count_;
    size_t workers_;
    std::unique_ptr<Item[]> items_;
    std::vector<Item> splitters_;  // [w]: where worker w's part begins (from worker 1)
    std::barrier<> together_;
};
