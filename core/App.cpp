#include "core/App.h"

#include "core/Globals.h"
#include "core/MenuBar1.h"
#include "core/SupMisc.h"
#include "core/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/RecordSet.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

namespace {
App* theApp = nullptr;

const char* const kCategoriesTable = "create table Categories (Category varchar, ID integer NOT NULL PRIMARY KEY)";
const char* const kPasswordsTable =
    "create table Passwords (Description varchar, FieldName varchar, FieldValue varchar, FieldMask varchar, "
    "File varchar, Notes varchar, Cmd varchar, SecureCode varchar, ID integer NOT NULL PRIMARY KEY, "
    "CategoryID integer)";
const char* const kDeletedTable =
    "create table Deleted (Description varchar, FieldName varchar, FieldValue varchar, FieldMask varchar, "
    "File varchar, Notes varchar, Cmd varchar, SecureCode varchar, ID integer NOT NULL PRIMARY KEY, "
    "CategoryID integer)";
// Entry lists are filled per category; the index changes no table and no result.
const char* const kCategoryIndex = "CREATE INDEX IF NOT EXISTS PasswordsByCategory ON Passwords (CategoryID)";

bool IsTrue(const QString& text) { return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }

}  // namespace

App::App() {
    theApp = this;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            Event_Activate();
    });
    MenuBar1::Instance()->SetQuitHandler([this] { Quit(); });
}

App::~App() {
    if (DB)
        DB->Close();
    MasterPassword.fill(QLatin1Char(' '));
    MasterPassword.clear();
    if (theApp == this)
        theApp = nullptr;
}

App* App::Instance() { return theApp; }

QString App::DatabaseFileName() { return QStringLiteral("Brindlecove Passwords.db"); }

void App::WriteFirstRunPreferences() {
    const int width = MainWindow::Instance()->width();
    const QList<std::pair<QString, QString>> firstRun = {
        {QStringLiteral("Location"), LocationFolder()},
        {QStringLiteral("PrintWhat"), QStringLiteral("0")},
        {QStringLiteral("Whole"), QStringLiteral("False")},
        {QStringLiteral("Case"), QStringLiteral("False")},
        {QStringLiteral("Letters"), QStringLiteral("True")},
        {QStringLiteral("RevealSecureCode"), QStringLiteral("True")},
        {QStringLiteral("ConfirmDelete"), QStringLiteral("True")},
        {QStringLiteral("ClearAfterQuit"), QStringLiteral("False")},
        {QStringLiteral("Master"), QStringLiteral("True")},
        {QStringLiteral("DoubleClickEdit"), QStringLiteral("True")},
        {QStringLiteral("CloseAutoComplete"), QStringLiteral("True")},
        {QStringLiteral("CopyPass"), QStringLiteral("True")},
        {QStringLiteral("CatWidth"), QString::number(width / 3.0)},
        {QStringLiteral("PermDelete"), QStringLiteral("False")},
        {QStringLiteral("AutoColour"), QStringLiteral("#FFFFFF")},
    };
    for (const auto& [key, value] : firstRun)
        SupPrefs::PutPref(key, value);
}

void App::Event_Open() {
    if (SupPrefs::PrefFileName().isEmpty())
        WriteFirstRunPreferences();
    cidx = SupMisc::Val(SupPrefs::GetPref(QStringLiteral("CIdx")));
    pidx = SupMisc::Val(SupPrefs::GetPref(QStringLiteral("PIdx")));
    WasClosed = false;
    DB = std::make_unique<Database>();
    DB->SetDatabaseFile(LocationFolder() + DatabaseFileName());
    LogIn(true);
}

void App::Event_Close() {
    if (DB)
        DB->Close();
    if (IsTrue(SupPrefs::GetPref(QStringLiteral("ClearAfterQuit"))))
        Desktop::ClearClipboard();
}

void App::Event_Activate() {
    if (MainWindow::Exists())
        MainWindow::Instance()->DoTitle();
}

bool App::Event_HandleAppleEvent(const QString& eventClass, const QString& eventID) {
    if (LoggingIn || AutoComplete)
        return false;
    if (eventClass.compare(QLatin1String("aevt"), Qt::CaseInsensitive) != 0 ||
        eventID.compare(QLatin1String("rapp"), Qt::CaseInsensitive) != 0)
        return false;
    MainWindow* window = MainWindow::Instance();
    if (WasClosed && IsTrue(SupPrefs::GetPref(QStringLiteral("Master"))) && DB && !DB->EncryptionKey().isEmpty()) {
        window->setVisible(false);
        LogIn(false);
        if (quitting_)
            return true;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

QString App::LocationFolder() {
    const QString location = SupPrefs::GetPref(QStringLiteral("Location"));
    if (!location.isEmpty()) {
        const QFileInfo info(location);
        if (info.exists() && info.isDir()) {
            QString path = info.absoluteFilePath();
            return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        }
    }
    const QString folder = SupPrefs::PrefsFolder();
    if (!folder.isEmpty())
        return folder;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents.endsWith(QLatin1Char('/')) ? documents : documents + QLatin1Char('/');
}

void App::CreateDatabaseFile() {
    if (!DB->CreateDatabaseFile()) {
        Globals::ErrorBox(QStringLiteral("There was an error when creating the database."));
        Quit();
        return;
    }
    DB->SQLExecute(QString::fromLatin1(kCategoriesTable));
    DB->SQLExecute(QString::fromLatin1(kPasswordsTable));
    CreateDeletedTable();
    if (!DB->Connect()) {
        Globals::ErrorMsg(QStringLiteral("Unable to open database."));
        Quit();
        return;
    }
    DB->SQLExecute(QString::fromLatin1(kCategoryIndex));
}

void App::CreateDeletedTable() { DB->SQLExecute(QString::fromLatin1(kDeletedTable)); }

void App::DisplayDatabaseError(bool rollback) {
    QString message;
    if (DB->ErrorCode() == 26)
        message = QStringLiteral("You entered an incorrect password.");
    else
        message = QStringLiteral("Database error: ") + QString::number(DB->ErrorCode()) + Globals::EndOfLine +
                  DB->ErrorMessage();
    Globals::ErrorBox(message);
    if (rollback)
        DB->Rollback();
}

void App::UpdateDatabase() {
    bool oldLayout = false;
    if (std::unique_ptr<RecordSet> columns = DB->FieldSchema(QStringLiteral("Passwords"))) {
        for (; !columns->IsEOF(); columns->MoveNext()) {
            if (columns->IdxField(1).StringValue().compare(QLatin1String("Username"), Qt::CaseInsensitive) == 0) {
                oldLayout = true;
                break;
            }
        }
        columns->Close();
    }
    if (oldLayout) {
        // Converting the older layout is not available yet: leave the file
        // untouched and say why the program stops.
        Globals::ErrorBox(
            QStringLiteral("This database has the older layout of Brindlecove Passwords and must be converted first. "
                           "This version cannot convert it; the file was left unchanged."));
        Quit();
        return;
    }
    DB->SQLExecute(QString::fromLatin1(kCategoryIndex));
}

void App::LogIn(bool startup) {
    if (startup) {
        if (!QFileInfo::exists(DB->DatabaseFile())) {
            CreateDatabaseFile();
        } else if (DB->Connect()) {
            UpdateDatabase();
        } else if (DB->ErrorCode() == 26) {
            ShowLogIn(true);
            return;
        } else {
            DisplayDatabaseError(false);
            Quit();
            return;
        }
        if (quitting_)
            return;
    } else if (!DB->EncryptionKey().isEmpty()) {
        ShowLogIn(false);
        return;
    }
    ShowAndFillMainWindow();
}

void App::ShowAndFillMainWindow() {
    MainWindow* window = MainWindow::Instance();
    window->SetWindowPos();
    window->setVisible(true);
    window->UpdateCategoryList(cidx);
    window->UpdatePasswordList(pidx);
    WasClosed = false;
}

void App::ShowEditMenu() {
    if (QMenu* menu = EditMenu())
        menu->popup(QCursor::pos());
}

void App::Quit() {
    if (quitting_)
        return;
    quitting_ = true;
    if (MainWindow::Exists()) {
        MainWindow* window = MainWindow::Instance();
        window->Event_CancelClose(true);
        window->Event_Close();
    }
    Event_Close();
    // End every modal loop still running; their callers check IsQuitting().
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }
    if (exitOnQuit_)
        QCoreApplication::exit(0);
}
