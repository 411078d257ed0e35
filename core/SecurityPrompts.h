#pragma once

#include <QString>

#include <memory>

// The prompts for secrets that the application object and the secure-code
// gate show, so that core/ does not depend on the security windows. The
// security folder implements them; whoever wires the program (main, a test's
// home, a benchmark) registers them.
class SecurityPrompts {
public:
    virtual ~SecurityPrompts() = default;

    // Shows the master-password prompt with `line` above its field and
    // returns once it closes. The answer is in App::MasterPassword: the
    // typed text on OK, "" on Quit.
    virtual void AskMasterPassword(const QString& line) = 0;
    // Asks for the secure code of the entry `description`; true only when
    // the user typed `expected` and pushed OK.
    virtual bool AskSecureCode(const QString& description, const QString& expected) = 0;

    // The registered prompts; null when none are.
    static SecurityPrompts* Instance();
    static void Register(std::unique_ptr<SecurityPrompts> prompts);
};
