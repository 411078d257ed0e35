#include "platform/SecretText.h"

#include <algorithm>
#include <cstring>

SecretText::SecretText(QStringView text) { Set(text); }

SecretText::~SecretText() { Clear(); }

void SecretText::Set(QStringView text) {
    Clear();
    text_ = text.toString();
}

void SecretText::Clear() {
    // Overwritten in place, and the emptied string keeps its buffer until
    // the next Set or the end, so nothing is freed with the text in it.
    std::fill(text_.data(), text_.data() + text_.size(), QChar(0));
    text_.resize(0);
}

void SecretText::Wipe(QString& secret) {
    if (secret.isDetached())
        std::fill(secret.data(), secret.data() + secret.size(), QChar(0));
    secret.clear();
}

void SecretText::Wipe(QByteArray& secret) {
    if (secret.isDetached())
        std::fill(secret.data(), secret.data() + secret.size(), '\0');
    secret.clear();
}

namespace {

// Deeper than the program's calls go below the event loop or a worker
// thread's loop, and a small part of a thread's stack (8 MB).
constexpr size_t kStackWiped = 128 * 1024;

// A frame of its own that is never inlined, so that the area lies below
// the caller's frame.
[[gnu::noinline]] void WipeArea() {
    char area[kStackWiped];
    explicit_bzero(area, sizeof area);
}

}  // namespace

void SecretText::WipeStackBelow() { WipeArea(); }

void SecretText::WipeBytes(void* bytes, size_t size) {
    if (bytes && size > 0)
        explicit_bzero(bytes, size);
}
