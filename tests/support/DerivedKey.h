#pragma once

#include <QByteArrayView>
#include <QString>

// The key the engine derives from a password for the encrypted file at a
// path (its default settings, the salt at the file's start), worked out here
// apart from the program, in each form a copy of it could take: the raw key
// text "x'<key><salt>'" as a string holds it (UTF-16) and as the engine is
// handed it (a byte a character), and the key's own bytes. All of it sits in
// a page of its own that is made read-only once written, so that SecretWatch
// does not count it as a copy. The page stays for as long as the process:
// a watch made before the key may still look at it after the key is gone.
class DerivedKey {
public:
    // `password`: its UTF-8 bytes, from a literal (see LiteralBytes).
    DerivedKey(const QString& path, QByteArrayView password);
    DerivedKey(const DerivedKey&) = delete;
    DerivedKey& operator=(const DerivedKey&) = delete;

    bool IsValid() const { return valid_; }
    QByteArrayView Text() const;
    QByteArrayView EngineText() const;
    QByteArrayView Bytes() const;

private:
    char* page_ = nullptr;
    bool valid_ = false;
};
