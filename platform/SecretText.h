#pragma once

#include <QString>

// Handling of secrets held in strings (a master password, a secure code).
namespace SecretText {

// Lets a secret go: empties the string, overwriting its text first when no
// other string shares it. Copies held elsewhere are not reached.
void Wipe(QString& secret);

}  // namespace SecretText
