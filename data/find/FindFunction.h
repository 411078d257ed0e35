#pragma once

class Database;

// The find's SQL function, run by the engine once per entry inside the one
// query over all of them: looking at every entry with SQL text (instr,
// upper, LIKE) takes three times as long on a large database.
//
// brindlecove_find(text, whole word, case-sensitive, with texts,
// Description, FieldName, FieldValue, FieldMask, File, Notes, SecureCode)
// gives NULL, or the entry as found (a FoundRecord). Masked field values are
// never searched, and an entry with a secure code only by its description.
class FindFunction {
public:
    // The function on the connection (and on the readers opened beside it).
    [[nodiscard]] static bool Register(Database& db);
};
