#pragma once

class QLineEdit;

// Fields where a master password is typed.
namespace SecretField {

// Empties the field and overwrites the text it held: once the field lets go
// of its buffer, the copy taken here is the only holder and is wiped. Call
// it when no other copy of the text is kept.
void Clear(QLineEdit* field);

}  // namespace SecretField
