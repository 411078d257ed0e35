/*
 * Holds one registered show function in a function-local static; Show runs it, or returns false
 * when none is registered.
 */
#include "core/OldDatabasePrompt.h"

#include <utility>

namespace {
std::function<void()>& RegisteredShow() {
    static std::function<void()> show;
    return show;
}
}  // namespace

void OldDatabasePrompt::Register(std::function<void()> show) { RegisteredShow() = std::move(show); }

bool OldDatabasePrompt::Show() {
    if (!RegisteredShow())
        return false;
    RegisteredShow()();
    return true;
}
