/*
 * Reads the 16-byte salt from the file's start and derives the key with PBKDF2-HMAC-SHA1 into an
 * anonymous private page. The same key plus salt is then written there as hex text twice, one byte
 * a character and UTF-16, and the page is made read-only. The accessors return views into the page
 * only while valid. An unreadable file, a short salt or a failed mapping leave the object invalid
 * with no page.
 */
#include "support/DerivedKey.h"

#include <QFile>

#include <openssl/evp.h>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The engine's defaults: PBKDF2-HMAC-SHA1, 64,000 rounds, a 32-byte key, a 16-byte salt.
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;
constexpr int kRounds = 64000;
// 99 characters: 64 hex digits of key, 32 of salt, the leading x and two quotes.
constexpr int kTextSize = 2 * (kKeyBytes + kSaltBytes) + 3;

// Where each form sits in the page.
constexpr int kBytesAt = 0;
// The key takes bytes 0 to 31 and the byte text 64 to 162; the UTF-16 text at 256 takes 198 bytes,
// ending well inside the page.
constexpr int kEngineTextAt = 64;
constexpr int kTextAt = 256;
constexpr std::size_t kPageSize = 4096;

// Writes lowercase hex with no terminator, so exactly kTextSize characters land at `to`.
void PutText(char* to, const unsigned char* key, const QByteArray& salt) {
    static constexpr char digits[] = "0123456789abcdef";
    const auto hex = [&to](unsigned char byte) {
        *to++ = digits[byte >> 4];
        *to++ = digits[byte & 0xf];
    };
    *to++ = 'x';
    *to++ = '\'';
    for (int i = 0; i < kKeyBytes; ++i)
        hex(key[i]);
    for (char byte : salt)
        hex(static_cast<unsigned char>(byte));
    *to = '\'';
}

}  // namespace

DerivedKey::DerivedKey(const QString& path, QByteArrayView password) {
    QFile file(path);
    const QByteArray salt = file.open(QIODevice::ReadOnly) ? file.read(kSaltBytes) : QByteArray();
    void* mapped = ::mmap(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (salt.size() != kSaltBytes || mapped == MAP_FAILED)
        return;
    page_ = static_cast<char*>(mapped);
    auto* key = reinterpret_cast<unsigned char*>(page_ + kBytesAt);
    valid_ = PKCS5_PBKDF2_HMAC_SHA1(password.data(), int(password.size()),
                                    reinterpret_cast<const unsigned char*>(salt.constData()), kSaltBytes, kRounds,
                                    kKeyBytes, key) == 1;
    // The text is written even when derivation failed; valid_ false then keeps it from being
    // returned.
    PutText(page_ + kEngineTextAt, key, salt);
    char16_t* wide = reinterpret_cast<char16_t*>(page_ + kTextAt);
    // Every character is ASCII, so widening each byte to char16_t yields the UTF-16 form.
    for (int i = 0; i < kTextSize; ++i)
        wide[i] = char16_t(page_[kEngineTextAt + i]);
    // The page becomes read-only only after all three forms are written; a failed mprotect makes
    // the key invalid even if derivation succeeded.
    valid_ = ::mprotect(page_, kPageSize, PROT_READ) == 0 && valid_;
}

QByteArrayView DerivedKey::Text() const {
    return valid_ ? QByteArrayView(page_ + kTextAt, kTextSize * qsizetype(sizeof(char16_t))) : QByteArrayView();
}

QByteArrayView DerivedKey::EngineText() const {
    return valid_ ? QByteArrayView(page_ + kEngineTextAt, kTextSize) : QByteArrayView();
}

QByteArrayView DerivedKey::Bytes() const {
    return valid_ ? QByteArrayView(page_ + kBytesAt, kKeyBytes) : QByteArrayView();
}
