/*
 * Thin QFile wrappers: readers return empty when the file cannot be opened, and writers report
 * whether every byte was written. WriteLines encodes each line as UTF-8 with a trailing newline,
 * so ["a", "b"] becomes "a\nb\n".
 */
#include "support/FileText.h"

#include <QFile>
#include <QTextStream>

QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    QTextStream in(&file);
    // readLine drops each line's ending.
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool WriteLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    return WriteFile(path, bytes);
}
