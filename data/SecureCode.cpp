#include "data/SecureCode.h"

#include <QString>

bool SecureCode::Present(QStringView code) { return !code.trimmed().isEmpty(); }

bool SecureCode::Present(QByteArrayView utf8) {
    for (const char byte : utf8) {
        // The ASCII white space QStringView::trimmed takes off.
        if (byte == ' ' || (byte >= '\t' && byte <= '\r'))
            continue;
        if (static_cast<unsigned char>(byte) < 0x80)
            return true;
        // Beyond ASCII a space may be any of Unicode's.
        return Present(QString::fromUtf8(utf8));
    }
    return false;
}
