// The preferences window's database buttons: move, backup and defragment.
#include "settings/PrefsWindow.h"

#include "core/App.h"
#include "core/Globals.h"
#include "data/DatabaseMaintenance.h"
#include "data/SupPrefs.h"
#include "database/DatabaseLock.h"
#include "mainwindow/MainWindow.h"
#include "platform/FileChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

namespace {

const QString kSameNameQuestion =
    QStringLiteral("A file of the same name already exists in the chosen location, overwrite?");

QString WithSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The chosen folder, absolute and ending with "/"; "" when nothing usable was chosen.
QString ChooseFolder(const QString& title, const QString& start) {
    const QString chosen = FileChooser::SelectFolder(title, start);
    if (chosen.isEmpty())
        return QString();
    const QFileInfo info(chosen);
    if (!info.exists() || !info.isDir())
        return QString();
    return WithSeparator(info.absoluteFilePath());
}

bool IsFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// Whether a copy may take the target's name: nothing is there, or the user
// agrees to replace a file. A folder of that name is never replaced.
bool MayReplace(const QString& target, const QString& folderMessage) {
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
        return true;
    if (!Globals::AskUser(kSameNameQuestion))
        return false;
    if (QFileInfo(target).isDir()) {
        Globals::ErrorMsg(folderMessage);
        return false;
    }
    return true;
}

}  // namespace

void PrefsWindow::btnBrowse_Action() {
    App* app = App::Instance();
    const QString folder = ChooseFolder(QString(), edLocation->text());
    if (folder.isEmpty() || DatabaseMaintenance::SameFolder(folder, edLocation->text()))
        return;
    if (!IsFile(edLocation->text() + App::DatabaseFileName()) || !app->DB->IsConnected())
        return;
    const QString target = folder + App::DatabaseFileName();
    if (!MayReplace(target, QStringLiteral("Unable to overwrite file.")))
        return;
    // Another running copy with its database in that folder keeps it.
    DatabaseLock lock;
    if (lock.Take(target) == DatabaseLock::Result::Busy) {
        Globals::ErrorMsg(QStringLiteral("Unable to move the password database.") + Globals::EndOfLine +
                          QStringLiteral("Another running copy of Brindlecove Passwords has its database in %1.")
                              .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    QString problem;
    // The new place is remembered as soon as the file is whole there, so a
    // start after any interruption finds the database.
    const auto placed = [&folder] { return SupPrefs::PutPref(QStringLiteral("Location"), folder); };
    switch (DatabaseMaintenance(*app->DB).Move(target, placed, &problem)) {
    case DatabaseMaintenance::MoveResult::Moved:
        app->KeepDatabaseLock(std::move(lock));
        break;
    case DatabaseMaintenance::MoveResult::Failed:
        Globals::ErrorMsg(QStringLiteral("Unable to move the password database.") + Globals::EndOfLine + problem);
        return;
    case DatabaseMaintenance::MoveResult::Disconnected:
        app->DisplayDatabaseError(false);
        app->Quit();
        return;
    }
    edLocation->setText(folder);
    if (!problem.isEmpty())
        Globals::ErrorMsg(problem);
    MainWindow* main = MainWindow::Instance();
    main->UpdateCategoryList(app->cidx);
    main->UpdatePasswordList(app->pidx);
}

void PrefsWindow::btnBackup_Action() {
    App* app = App::Instance();
    const QString dataFolder = app->LocationFolder();
    // A copy for safe keeping belongs with the user's documents, not wherever the program was started.
    const QString folder = ChooseFolder(QStringLiteral("Chose a folder for backup"),
                                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (folder.isEmpty())
        return;
    if (DatabaseMaintenance::SameFolder(folder, dataFolder)) {
        Globals::ErrorMsg(QStringLiteral("You must select a different folder."));
        return;
    }
    if (!IsFile(dataFolder + App::DatabaseFileName()) || !app->DB->IsConnected())
        return;
    const QString target = folder + App::DatabaseFileName();
    // A link at the backup's name is left as it is: replacing it would cut
    // off whatever it leads to, and writing through it would put the copy
    // somewhere the user did not choose.
    if (QFileInfo(target).isSymLink()) {
        Globals::ErrorMsg(QStringLiteral("Unable to overwrite the file.") + Globals::EndOfLine +
                          QStringLiteral("\"%1\" is a link to another file, which the backup does not write. "
                                         "Choose another folder.")
                              .arg(QDir::toNativeSeparators(target)));
        return;
    }
    if (!MayReplace(target, QStringLiteral("Unable to overwrite the file.")))
        return;
    int errorCode = 0;
    QString problem;
    if (!DatabaseMaintenance(*app->DB).Backup(target, &errorCode, &problem)) {
        Globals::ErrorMsg(QStringLiteral("An error occurred during backup/copy - error code ") +
                          QString::number(errorCode) + Globals::EndOfLine + problem);
        return;
    }
    Globals::InfoMsg(QStringLiteral("Database was successfully backed up."));
}

void PrefsWindow::btnVacuum_Action() {
    App* app = App::Instance();
    if (!DatabaseMaintenance(*app->DB).Vacuum()) {
        app->DisplayDatabaseError(false);
        return;
    }
    Globals::InfoMsg(QStringLiteral("Defragmentation complete."));
}
