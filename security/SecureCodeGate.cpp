/*
 * Decides whether a secure code guards something and, if so, runs a fresh secure-code prompt for
 * it. The result is true when no code is stored or when OK accepted a matching code.
 */
#include "core/App.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "platform/ElidedLabel.h"
#include "security/SecureCodeWindow.h"

#include <QLabel>
#include <QLineEdit>

namespace Globals {

bool HasSecureCode(const QString& secureCode) { return !secureCode.trimmed().isEmpty(); }

QString SecureCodeToStore(const QString& typed) { return typed.trimmed(); }

bool GetSecureCode(const QString& description, const QString& secureCode) {
    if (App::Instance() && App::Instance()->IsQuitting())
        return false;
    // A code made only of blanks counts as none, so nothing is asked.
    if (!HasSecureCode(secureCode))
        return true;
    SecureCodeWindow prompt;
    prompt.stDescription->setText(SupMisc::QStr(description));
    prompt.SecureCode = secureCode;
    prompt.edSecureCode->clear();
    prompt.ShowModal();
    // A quit begun while the prompt was open wins over an accepted code.
    if (App::Instance() && App::Instance()->IsQuitting())
        return false;
    return prompt.ButtonPushed == 0;
}

}  // namespace Globals
