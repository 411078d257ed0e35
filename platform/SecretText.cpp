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

void SecretText::WipeBytes(void* bytes, size_t size) {
    if (bytes && size > 0)
        explicit_bzero(bytes, size);
}
