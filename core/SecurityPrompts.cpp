#include "core/SecurityPrompts.h"

#include <utility>

namespace {
std::unique_ptr<SecurityPrompts>& Registered() {
    static std::unique_ptr<SecurityPrompts> prompts;
    return prompts;
}
}  // namespace

SecurityPrompts* SecurityPrompts::Instance() { return Registered().get(); }

void SecurityPrompts::Register(std::unique_ptr<SecurityPrompts> prompts) { Registered() = std::move(prompts); }
