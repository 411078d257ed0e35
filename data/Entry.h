#pragma once

#include "platform/SecretText.h"

#include <QString>
#include <QtGlobal>

// One entry (a row of Passwords, or of Deleted for a trashed one). The three
// packed columns hold one line per field, in field order (see Globals).
struct Entry {
    qint64 ID = -1;
    qint64 CategoryID = -1;
    QString Description;
    QString FieldName;
    QString FieldValue;
    QString FieldMask;
    QString File;
    QString Notes;
    QString Cmd;
    QString SecureCode;

    // The program's copies of an entry's texts are overwritten as they go,
    // each once no other string shares it (the last holder overwrites it).
    ~Entry() {
        for (QString* text : {&Description, &FieldName, &FieldValue, &FieldMask, &File, &Notes, &Cmd, &SecureCode})
            SecretText::Wipe(*text);
    }
};
