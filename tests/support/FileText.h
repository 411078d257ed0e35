#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small file readers and writers for test fixtures.
QStringList ReadLines(const QString& path);  // empty when unreadable
QByteArray ReadAll(const QString& path);
bool WriteFile(const QString& path, const QByteArray& bytes);
bool WriteLines(const QString& path, const QStringList& lines);
