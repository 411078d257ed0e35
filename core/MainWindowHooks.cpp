/*
 * Keeps the two registered ways of reaching the main window in function-local statics, which exist
 * from their first use. Instance and Live both return null until Register has run, and a later
 * Register replaces both functions.
 */
#include "core/MainWindowHooks.h"

#include <utility>

namespace {
std::function<MainWindowHooks*()>& InstanceFunction() {
    static std::function<MainWindowHooks*()> function;
    return function;
}
std::function<MainWindowHooks*()>& LiveFunction() {
    static std::function<MainWindowHooks*()> function;
    return function;
}
}  // namespace

MainWindowHooks* MainWindowHooks::Instance() { return InstanceFunction() ? InstanceFunction()() : nullptr; }

MainWindowHooks* MainWindowHooks::Live() { return LiveFunction() ? LiveFunction()() : nullptr; }

void MainWindowHooks::Register(std::function<MainWindowHooks*()> instance, std::function<MainWindowHooks*()> live) {
    InstanceFunction() = std::move(instance);
    LiveFunction() = std::move(live);
}
