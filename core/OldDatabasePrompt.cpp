#include "core/OldDatabasePrompt.h"

#include <utility>

namespace {
std::function<void()>& Registered() {
    static std::function<void()> show;
    return show;
}
}  // namespace

void OldDatabasePrompt::Register(std::function<void()> show) { Registered() = std::move(show); }

bool OldDatabasePrompt::Show() {
    if (!Registered())
        return false;
    Registered()();
    return true;
}
