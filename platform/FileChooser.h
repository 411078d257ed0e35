#pragma once

#include <QString>

#include <functional>

// File and folder choosers. Tests install an answerer so that no dialog
// waits for a person; it gets the chooser kind and title and returns the
// chosen path ("" for Cancel).
namespace FileChooser {

enum class Kind { OpenFile, SaveFile, SelectFolder };

using Answerer = std::function<QString(Kind kind, const QString& title, const QString& suggested)>;
void SetAnswerer(Answerer answerer);

// "" when the user cancels.
QString OpenFile(const QString& title, const QString& startFolder, const QString& filter);
QString SaveFile(const QString& title, const QString& startFolder, const QString& defaultName, const QString& filter);
QString SelectFolder(const QString& title, const QString& startFolder);

}  // namespace FileChooser
