// Times the master-password work on a database of 100,000 entries: setting
// the password (the whole file is rewritten encrypted), unlocking and opening
// it at start (prompt answered, main window filled), and removing it again.
// Run it with QT_QPA_PLATFORM=offscreen. Nothing of the database is printed.
#include "BenchHome.h"
#include "BenchModal.h"
#include "core/App.h"
#include "data/Schema.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "security/ChangeMasterWindow.h"
#include "security/LogInWindow.h"
#include "security/RemoveMasterWindow.h"
#include "security/SecurityDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Entries are spread in turn over the categories (entry i goes to category i % 50 + 1), so each
// category gets 2,000 of the 100,000 entries.
constexpr int kEntries = 100000;
constexpr int kCategories = 50;
// The same key sets the password, answers the prompt, checks the direct unlock and removes the
// password again, and the set step succeeds only if the connection ends up holding exactly this
// key.
const QString kKey = QStringLiteral("bench master key 42");

using bench::AnswerNextModal;

// Fills a new file with the schema, 50 categories and the entries; `ok` sits in each loop
// condition, so the first failed statement stops all further inserts, and there is only one
// Commit, after the last insert.
bool BuildDatabase(const QString& path) {
    Database db;
    db.SetDatabaseFile(path);
    if (!db.CreateDatabaseFile())
        return false;
    bool ok = Schema(db).Create();
    for (int c = 1; ok && c <= kCategories; ++c)
        ok = db.SQLExecute(QStringLiteral("INSERT INTO Categories (Category, ID) VALUES (?, ?)"),
                           {QStringLiteral("Category %1").arg(c, 2, 10, QLatin1Char('0')), c});
    const QString insert = QStringLiteral(
        "INSERT INTO Passwords (Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd, SecureCode, "
        "CategoryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Names, masks and values are parallel newline-separated lists matched by position, so the
    // second field, Password, is the one masked as True.
    const QString names = QStringLiteral("Username\nPassword\nEmail\nURL");
    const QString masks = QStringLiteral("False\nTrue\nFalse\nFalse");
    const QString cmd = QStringLiteral("\t<Username>\tTAB\t<Password>\tENTER");
    for (int i = 0; ok && i < kEntries; ++i) {
        const QString values =
            QStringLiteral("user%1\npw-%1-xyzzy\nuser%1@example.org\nhttps://site%1.example.org/").arg(i);
        // Descriptions are padded to six digits (entry 42 becomes "Entry 000042"); every tenth
        // entry (i % 10 == 0) gets a SecureCode; entry 123 lands in category 123 % 50 + 1 = 24.
        ok = db.SQLExecute(insert, {QStringLiteral("Entry %1").arg(i, 6, 10, QLatin1Char('0')), names, values, masks,
                                    QString(), QStringLiteral("Some notes for entry %1").arg(i), cmd,
                                    i % 10 == 0 ? QStringLiteral("code") : QString(), i % kCategories + 1});
    }
    // A failed insert skips the commit, but Close runs either way.
    ok = ok && db.Commit();
    db.Close();
    return ok;
}

// Nanosecond ticks keep the sub-millisecond unlock time readable at three decimals.
double Seconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e9; }

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Dialogs and main windows are opened and closed between the steps, and the application must
    // keep running after each one.
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir home;
    const QString folder = bench::PrefsFolderIn(home);
    if (folder.isEmpty())
        return 1;
    const QString path = folder + App::DatabaseFileName();

    QElapsedTimer timer;
    // This reading covers only the build; each later step restarts the timer.
    timer.start();
    if (!BuildDatabase(path)) {
        std::fprintf(stderr, "could not build the database\n");
        return 1;
    }
    std::printf("entries: %d in %d categories, file %.1f MB (plain), built in %.2f s\n", kEntries, kCategories,
                QFileInfo(path).size() / 1048576.0, Seconds(timer));

    // Set a first master password through the dialog.
    double setSeconds = 0;
    {
        auto app = bench::MakeApp();
        app->DB = std::make_unique<Database>();
        app->DB->SetDatabaseFile(path);
        if (!app->DB->Connect())
            return 1;
        // The answer must be set before ShowModal, which blocks; restarting the timer just before
        // the click makes setSeconds cover the rewrite, not the dialog opening.
        AnswerNextModal([&timer](QWidget* modal) {
            auto* dialog = qobject_cast<ChangeMasterWindow*>(modal);
            dialog->edNew->setText(kKey);
            dialog->edRepeat->setText(kKey);
            timer.restart();
            dialog->btnOk->click();
        });
        ChangeMasterWindow::Instance()->ShowModal();
        setSeconds = Seconds(timer);
        if (app->DB->EncryptionKey() != kKey) {
            std::fprintf(stderr, "setting the master password failed\n");
            return 1;
        }
        app->DB->Close();
    }
    std::printf("set master password (encrypt whole file): %.2f s, file %.1f MB\n", setSeconds,
                QFileInfo(path).size() / 1048576.0);

    // The key check alone: one connection with the key, schema read.
    {
        // A bare Database object, so the time covers only Connect with the key and none of the
        // window work.
        Database db;
        db.SetDatabaseFile(path);
        db.SetEncryptionKey(kKey);
        timer.restart();
        const bool ok = db.Connect();
        std::printf("unlock (connect with the key): %.3f s\n", Seconds(timer));
        db.Close();
        if (!ok) {
            std::fprintf(stderr, "the encrypted file does not open with its key\n");
            return 1;
        }
    }

    // Start as the program does: wrong-key error, prompt, connect, lists
    // filled. The first start also builds the category index.
    const auto startAndUnlock = [&](const char* which) {
        // The timer restarts just before Event_Open, so promptSeconds runs from the open call to
        // the prompt showing; `answered` starts at the OK click and is read once Event_Open
        // returns. The app is returned so the caller can quit it or keep it.
        auto app = bench::MakeApp();
        MainWindow::Instance();
        double promptSeconds = 0;
        QElapsedTimer answered;
        AnswerNextModal([&](QWidget* modal) {
            auto* prompt = qobject_cast<LogInWindow*>(modal);
            promptSeconds = Seconds(timer);
            prompt->edPassword->setText(kKey);
            answered.start();
            prompt->btnOk->click();
        });
        timer.restart();
        app->Event_Open();
        const double openSeconds = Seconds(answered);
        std::printf(
            "%s start: prompt up after %.3f s; unlock and open (password given until main window "
            "filled): %.3f s, %d categories, %d entries listed\n",
            which, promptSeconds, openSeconds, MainWindow::Instance()->CategoryListBox->ListCount(),
            MainWindow::Instance()->PasswordListBox->ListCount());
        return app;
    };
    // The first app is quit and its window deleted, so the second start builds a new MainWindow
    // instead of reusing this one.
    startAndUnlock("first")->Quit();
    delete MainWindow::Instance();
    // The second start is kept open, because removal works on the open database.
    std::unique_ptr<App> app = startAndUnlock("second");

    // Remove the master password through the dialog, on the open database.
    AnswerNextModal([&timer](QWidget* modal) {
        auto* dialog = qobject_cast<RemoveMasterWindow*>(modal);
        dialog->edCurrent->setText(kKey);
        timer.restart();
        dialog->btnOk->click();
    });
    // As with setting, the timer restarts at the OK click, so removeSeconds covers the decryption.
    RemoveMasterWindow::Instance()->ShowModal();
    const double removeSeconds = Seconds(timer);
    // Removal counts only if the connection holds no key and the file reads as plain SQLite.
    // Otherwise " FAILED" is printed, but the exit code stays 0.
    const bool removed = app->DB->EncryptionKey().isEmpty() && Database::LooksLikePlainSQLite(path);
    std::printf("remove master password (decrypt whole file): %.2f s%s\n", removeSeconds, removed ? "" : " FAILED");
    app->Quit();
    delete MainWindow::Instance();
    app.reset();
    SupPrefs::SetLocationOverride(QString());
    return 0;
}
