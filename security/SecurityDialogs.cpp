/*
 * Carries out the two security prompts: the master-password window comes from its single shared
 * instance, and each secure-code request gets a fresh window whose result is read after it closes.
 */
#include "security/SecurityDialogs.h"

#include "controls/ElidedLabel.h"
#include "core/SupMisc.h"
#include "security/LogInWindow.h"
#include "security/SecureCodeWindow.h"

#include <QLabel>
#include <QLineEdit>

void SecurityDialogs::AskMasterPassword(const QString& line) {
    LogInWindow* prompt = LogInWindow::Instance();
    prompt->StaticText1->setText(line);
    prompt->ShowModal();
}

bool SecurityDialogs::AskSecureCode(const QString& description, const QString& expected) {
    SecureCodeWindow prompt;
    prompt.stDescription->setText(SupMisc::QStr(description));
    prompt.SecureCode = expected;
    prompt.edSecureCode->clear();
    prompt.ShowModal();
    // True only after OK. An empty expected code lets any non-empty entry through.
    return prompt.ButtonPushed == 0;
}

void SecurityDialogs::Register() { SecurityPrompts::Register(std::make_unique<SecurityDialogs>()); }
