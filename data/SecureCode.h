#pragma once

#include <QByteArrayView>
#include <QStringView>

// Whether an entry has a secure code: one that holds anything but white
// space (a code of only blanks is no code, and nothing is asked for it).
// The listing's picture, the find (an entry with a code is found by its
// description alone) and the prompt before an entry opens all ask here.
class SecureCode {
public:
    static bool Present(QStringView code);
    // The same of the code as stored, in UTF-8, without making a string of
    // it when it is plain ASCII.
    static bool Present(QByteArrayView utf8);
};
