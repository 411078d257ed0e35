/*
 * Owns the registered prompts in a function-local unique_ptr; Register replaces and deletes any
 * earlier set, and Instance is null until then.
 */
#include "core/SecurityPrompts.h"

#include <utility>

namespace {
std::unique_ptr<SecurityPrompts>& RegisteredPrompts() {
    static std::unique_ptr<SecurityPrompts> prompts;
    return prompts;
}
}  // namespace

SecurityPrompts* SecurityPrompts::Instance() { return RegisteredPrompts().get(); }

void SecurityPrompts::Register(std::unique_ptr<SecurityPrompts> prompts) { RegisteredPrompts() = std::move(prompts); }
