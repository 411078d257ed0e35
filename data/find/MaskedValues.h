#pragma once

#include "platform/WipingAllocator.h"

#include <string>
#include <string_view>

// An entry's packed field values (one per line) beside its packed masks
// ("True" on the line of each masked value), as the find reads them: a
// masked value is never searched, and is shown as one "*" per character.
// Rewritten values keep every line where it was.
class MaskedValues {
public:
    // Whether any value is masked.
    static bool Any(std::string_view masks);
    // The values with each masked one left out (an empty line), in `out`.
    static void LeftOut(std::string_view values, std::string_view masks, WipedBytes& out);
    // The values as the results show them, each masked one as stars; a view
    // of `out`.
    static std::string_view Shown(std::string_view values, std::string_view masks, WipedBytes& out);

private:
    enum class Masked { LeftOut, Stars };
    static void rewrite(std::string_view values, std::string_view masks, Masked masked, WipedBytes& out);
};
