/*
 * Describes a file type as a name plus extensions and turns it into a file-dialog filter. The
 * shared FileTypes1 types stay empty until Register fills them, so Register must run before they
 * are read.
 */
#include "core/FileTypes1.h"

QString FileType::DialogFilter() const {
    if (Extensions.isEmpty())
        return QStringLiteral("All files (*)");
    QStringList patterns;
    for (const QString& extension : Extensions)
        patterns << QLatin1Char('*') + extension;
    return Name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

namespace FileTypes1 {

FileType pAny;
FileType pText;

void Register() {
    pAny = FileType{QStringLiteral("special/any"), {}};
    // Each split item keeps its leading dot, so DialogFilter only prepends "*": ".txt" becomes
    // "*.txt".
    pText = FileType{QStringLiteral("text/plain"),
                     QStringLiteral(".asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.text;.txt")
                         .split(QLatin1Char(';'))};
}

}  // namespace FileTypes1
