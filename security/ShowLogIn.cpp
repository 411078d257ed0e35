#include "core/App.h"
#include "core/Globals.h"
#include "core/MainWindowHooks.h"
#include "security/LogInWindow.h"
#include "security/SecurityUi.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

namespace {

const char* const kUnlockLine = "Enter master password to unlock the database:";
const char* const kNewDatabaseLine = "Enter a master password for the new database, do not forget it!";

enum class Pass { Accepted, Again, Stop };

}  // namespace

// Asks for the master password until it opens the database (start-up) or
// matches the key in force (reopen). The main window stays hidden meanwhile.
void App::ShowLogIn(bool startup) {
    LoggingIn = true;
    if (MainWindowHooks* window = MainWindowHooks::Instance())
        window->Widget()->setVisible(false);

    const auto onePass = [this, startup]() -> Pass {
        const bool fileExists = QFileInfo::exists(DB->DatabaseFile());
        LogInWindow* prompt = LogInWindow::Instance();
        prompt->StaticText1->setText(QString::fromLatin1(startup && !fileExists ? kNewDatabaseLine : kUnlockLine));
        prompt->ShowModal();
        if (IsQuitting())
            return Pass::Stop;
        if (MasterPassword.isEmpty()) {
            Quit();
            return Pass::Stop;
        }

        if (!startup) {
            // The key in force is the reference; only the exact text matches.
            if (DB->EncryptionKey() == MasterPassword)
                return Pass::Accepted;
            SecurityUi::Wipe(MasterPassword);
            Globals::ErrorBox(QStringLiteral("You entered an invalid password, try again."));
            return IsQuitting() ? Pass::Stop : Pass::Again;
        }

        DB->SetEncryptionKey(MasterPassword);
        if (!QFileInfo::exists(DB->DatabaseFile())) {
            // The file went away while the prompt was open: a new database
            // is made, encrypted with what was typed.
            CreateDatabaseFile();
            return IsQuitting() ? Pass::Stop : Pass::Accepted;
        }
        if (DB->Connect()) {
            UpdateDatabase();
            return IsQuitting() ? Pass::Stop : Pass::Accepted;
        }
        SecurityUi::Wipe(MasterPassword);
        const bool wrongKey = DB->ErrorCode() == Database::WrongKeyError;
        DisplayDatabaseError(false);
        DB->SetEncryptionKey(QString());  // keep no wrong guess around
        if (IsQuitting())
            return Pass::Stop;
        if (!wrongKey) {
            Quit();
            return Pass::Stop;
        }
        return Pass::Again;
    };

    for (;;) {
        const Pass pass = onePass();
        if (pass == Pass::Stop)
            return;
        if (pass == Pass::Accepted)
            break;
        QCoreApplication::processEvents();
        if (IsQuitting())
            return;
    }

    // The key now lives in the database alone.
    SecurityUi::Wipe(MasterPassword);
    LoggingIn = false;
    ShowAndFillMainWindow();
}
