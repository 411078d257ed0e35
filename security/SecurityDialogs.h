#pragma once

#include "core/SecurityPrompts.h"

// The security windows as the prompts core asks through: LogInWindow for the
// master password, a fresh SecureCodeWindow for each secure code.
class SecurityDialogs : public SecurityPrompts {
public:
    void AskMasterPassword(const QString& line) override;
    bool AskSecureCode(const QString& description, const QString& expected) override;

    // Makes these the program's prompts.
    static void Register();
};
