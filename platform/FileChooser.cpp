/*
 * Each chooser first settles where to start through StartIn, then hands the kind, title and start
 * to the installed answerer if there is one, and otherwise opens Qt's own dialog over the active
 * window. SaveFile joins the default name onto the start folder, so both the answerer and the
 * dialog get a suggested file rather than a folder. The answerer is one function object shared by
 * the three choosers, and `filter` never reaches it.
 */
#include "platform/FileChooser.h"

#include "platform/Desktop.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace FileChooser {
namespace {
Answerer activeAnswerer;

// A dialog told to start nowhere, or in a folder that is not there, opens in
// the program's working directory, which means nothing to the user.
QString StartIn(const QString& folder) {
    // A relative or ":name" folder fails IsAbsolutePath, and a folder that is gone fails isDir.
    // Either way it falls through to Documents.
    if (Desktop::IsAbsolutePath(folder) && QFileInfo(folder).isDir())
        return folder;
    // writableLocation may give an empty string, which fails IsAbsolutePath and falls through to
    // the home folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (Desktop::IsAbsolutePath(documents) && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}
}  // namespace

// An empty function tests false in the choosers, so setting one brings the real dialogs back.
void SetAnswerer(Answerer answerer) { activeAnswerer = std::move(answerer); }

// For example, "/home/u/a.db" gives "/home/u". "a.db" gives "", which StartIn then replaces with
// Documents.
QString FolderOf(const QString& file) { return Desktop::IsAbsolutePath(file) ? QFileInfo(file).path() : QString(); }

QString OpenFile(const QString& title, const QString& startFolder, const QString& filter) {
    const QString start = StartIn(startFolder);
    if (activeAnswerer)
        return activeAnswerer(Kind::OpenFile, title, start);
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, start, filter);
}

QString SaveFile(const QString& title, const QString& startFolder, const QString& defaultName, const QString& filter) {
    // For example, a start of "/home/u/Documents" and "export.csv" give
    // "/home/u/Documents/export.csv". QDir::filePath returns an absolute default name unchanged.
    const QString suggested = QDir(StartIn(startFolder)).filePath(defaultName);
    if (activeAnswerer)
        return activeAnswerer(Kind::SaveFile, title, suggested);
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggested, filter);
}

QString SelectFolder(const QString& title, const QString& startFolder) {
    const QString start = StartIn(startFolder);
    if (activeAnswerer)
        return activeAnswerer(Kind::SelectFolder, title, start);
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, start);
}

}  // namespace FileChooser
