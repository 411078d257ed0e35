#include "platform/SecretText.h"

#include <algorithm>

namespace SecretText {

void Wipe(QString& secret) {
    // Overwrite in place only when this string alone holds the text. A buffer
    // shared with another string (a field's text, the database's key) is that
    // holder's, and filling would only make and overwrite a fresh copy.
    if (secret.isDetached())
        std::fill(secret.data(), secret.data() + secret.size(), QChar(0));
    secret.clear();
}

}  // namespace SecretText
