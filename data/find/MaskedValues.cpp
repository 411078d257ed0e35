#include "data/find/MaskedValues.h"

namespace {

// Packed field items are one per line.
constexpr char kItemSeparator = '\n';

bool IsTrueItem(std::string_view item) {
    return item.size() == 4 && (item[0] | 0x20) == 't' && (item[1] | 0x20) == 'r' && (item[2] | 0x20) == 'u' &&
           (item[3] | 0x20) == 'e';
}

// Takes the next packed item off the front of a text.
std::string_view NextItem(std::string_view& rest, bool& more) {
    const size_t end = rest.find(kItemSeparator);
    const std::string_view item = rest.substr(0, end);
    more = end != std::string_view::npos;
    rest = more ? rest.substr(end + 1) : std::string_view();
    return item;
}

// One "*" per character of a UTF-8 value, as the record view shows it.
void AppendStars(std::string_view value, WipedBytes& out) {
    for (const char c : value)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            out += '*';
}

}  // namespace

bool MaskedValues::Any(std::string_view masks) {
    for (std::string_view rest = masks; !rest.empty();) {
        bool more = false;
        if (IsTrueItem(NextItem(rest, more)))
            return true;
    }
    return false;
}

void MaskedValues::LeftOut(std::string_view values, std::string_view masks, WipedBytes& out) {
    rewrite(values, masks, Masked::LeftOut, out);
}

std::string_view MaskedValues::Shown(std::string_view values, std::string_view masks, WipedBytes& out) {
    rewrite(values, masks, Masked::Stars, out);
    return out;
}

void MaskedValues::rewrite(std::string_view values, std::string_view masks, Masked masked, WipedBytes& out) {
    out.clear();
    std::string_view valueRest = values;
    std::string_view maskRest = masks;
    bool moreValues = !values.empty();
    bool first = true;
    while (moreValues) {
        const std::string_view value = NextItem(valueRest, moreValues);
        bool moreMasks = false;
        const std::string_view mask = maskRest.empty() ? std::string_view() : NextItem(maskRest, moreMasks);
        if (!first)
            out += kItemSeparator;
        first = false;
        if (!IsTrueItem(mask))
            out.append(value);
        else if (masked == Masked::Stars)
            AppendStars(value, out);
    }
}
