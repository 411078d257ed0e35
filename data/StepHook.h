#pragma once

#include <functional>
#include <utility>

// Where a test stops a long file operation (a move, a conversion) at one of
// its steps to prove that every step leaves the data whole: one hook for each
// kind of step, none unless a test sets it.
template <typename Step>
class StepHook {
public:
    static void Set(std::function<void(Step)> hook) { Hook() = std::move(hook); }

    static void Reached(Step step) {
        if (Hook())
            Hook()(step);
    }

private:
    static std::function<void(Step)>& Hook() {
        static std::function<void(Step)> hook;
        return hook;
    }
};
