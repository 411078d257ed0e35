/*
 * Empties a password field, then wipes the copy of its text taken first.
 */
#include "security/SecretField.h"

#include "platform/SecretText.h"

#include <QLineEdit>

namespace SecretField {

void Clear(QLineEdit* field) {
    QString typed = field->text();
    field->clear();
    SecretText::Wipe(typed);
}

}  // namespace SecretField
