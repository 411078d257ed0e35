#pragma once

#include <QString>

#include <functional>

// File and folder choosers. Tests install an answerer so that no dialog
// waits for a person; it gets the chooser kind, the title and where the
// dialog would start (the folder; for a save, the suggested file in it) and
// returns the chosen path ("" for Cancel).
namespace FileChooser {

enum class Kind { OpenFile, SaveFile, SelectFolder };

using Answerer = std::function<QString(Kind kind, const QString& title, const QString& suggested)>;
void SetAnswerer(Answerer answerer);

// "" when the user cancels. A start folder that is not there (a home
// without a Documents folder) gives the home folder.
QString OpenFile(const QString& title, const QString& startFolder, const QString& filter);
QString SaveFile(const QString& title, const QString& startFolder, const QString& defaultName, const QString& filter);
QString SelectFolder(const QString& title, const QString& startFolder);

}  // namespace FileChooser
