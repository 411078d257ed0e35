#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>

// A secret (the master password, a database key) in one buffer of its own.
// It cannot be copied, takes a copy of what it is given into a fresh buffer
// and hands out only views, so no other string shares that buffer; the text
// is overwritten when it is replaced, cleared or destroyed.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(QStringView text);
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText();

    // The old text is overwritten before the new one is taken.
    void Set(QStringView text);
    // Overwrites the text; the secret is empty afterwards.
    void Clear();
    bool IsEmpty() const { return text_.isEmpty(); }
    QStringView View() const { return text_; }

    // Overwrites a string's text, then empties it. A string whose buffer
    // other strings share is only emptied: the buffer is theirs as well.
    static void Wipe(QString& secret);
    static void Wipe(QByteArray& secret);
    // Overwrites memory about to be freed or handed back (explicit_bzero: a
    // store just before a free is not left out by the compiler).
    static void WipeBytes(void* bytes, size_t size);
    // Overwrites the calling thread's stack below the caller's frame, as far
    // as the deepest work of the program reaches (a search, a listing): what
    // those calls left there stays until something deeper overwrites it.
    static void WipeStackBelow();

private:
    QString text_;  // never shared: filled from a view, handed out as one
};
