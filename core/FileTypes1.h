#pragma once

#include <QString>
#include <QStringList>

// The file types the program names in its file dialogs and drop targets.
struct FileType {
    QString Name;
    QStringList Extensions;  // empty: any file
    // A file-dialog filter, e.g. "text/plain (*.txt *.text)" or "All files (*)".
    QString DialogFilter() const;
};

namespace FileTypes1 {

extern FileType pAny;   // "special/any": any file
extern FileType pText;  // "text/plain"

void Register();

}  // namespace FileTypes1
