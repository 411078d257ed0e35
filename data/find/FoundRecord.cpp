#include "data/find/FoundRecord.h"

#include <QtGlobal>

#include <cstring>

namespace {

void Put(WipedBytes& out, const void* data, size_t size) { out.append(static_cast<const char*>(data), size); }

void PutText(WipedBytes& out, std::string_view text) {
    const auto size = quint32(text.size());
    Put(out, &size, sizeof size);
    Put(out, text.data(), text.size());
}

bool Take(std::string_view& rest, void* out, size_t size) {
    if (rest.size() < size)
        return false;
    std::memcpy(out, rest.data(), size);
    rest.remove_prefix(size);
    return true;
}

bool TakeText(std::string_view& rest, std::string_view& out) {
    quint32 size = 0;
    if (!Take(rest, &size, sizeof size) || rest.size() < size)
        return false;
    out = rest.substr(0, size);
    rest.remove_prefix(size);
    return true;
}

}  // namespace

void FoundRecord::Write(bool withTexts, WipedBytes& out) const {
    out.clear();
    Put(out, &hits, sizeof hits);
    PutText(out, description);
    if (!hasTexts(withTexts))
        return;
    for (int i = 0; i < 4; ++i)
        if (hits & kTextBits[i])
            PutText(out, texts[i]);
}

bool FoundRecord::Read(std::string_view bytes, bool withTexts) {
    if (!Take(bytes, &hits, sizeof hits) || !TakeText(bytes, description))
        return false;
    if (!hasTexts(withTexts))
        return true;
    for (int i = 0; i < 4; ++i)
        if ((hits & kTextBits[i]) && !TakeText(bytes, texts[i]))
            return false;
    return true;
}
