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

// The folder a chooser showing `file` starts in: the file's own folder when
// the file is a full path ("/…"), else "" (see below).
QString FolderOf(const QString& file);

// "" when the user cancels. Each starts in `startFolder` where that is a
// folder, else in Documents, else in the home folder: never in the folder the
// program was started in.
QString OpenFile(const QString& title, const QString& startFolder, const QString& filter);
QString SaveFile(const QString& title, const QString& startFolder, const QString& defaultName, const QString& filter);
QString SelectFolder(const QString& title, const QString& startFolder);

}  // namespace FileChooser
