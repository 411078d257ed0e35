#include "platform/FileChooser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace FileChooser {
namespace {
Answerer activeAnswerer;
}

void SetAnswerer(Answerer answerer) { activeAnswerer = std::move(answerer); }

QString OpenFile(const QString& title, const QString& startFolder, const QString& filter) {
    if (activeAnswerer)
        return activeAnswerer(Kind::OpenFile, title, startFolder);
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, startFolder, filter);
}

QString SaveFile(const QString& title, const QString& startFolder, const QString& defaultName, const QString& filter) {
    if (activeAnswerer)
        return activeAnswerer(Kind::SaveFile, title, defaultName);
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, QDir(startFolder).filePath(defaultName),
                                        filter);
}

QString SelectFolder(const QString& title, const QString& startFolder) {
    if (activeAnswerer)
        return activeAnswerer(Kind::SelectFolder, title, startFolder);
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, startFolder);
}

}  // namespace FileChooser
