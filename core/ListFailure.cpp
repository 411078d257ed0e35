/*
 * Tells the user, in the movable message box, that a list could not be shown.
 */
#include "core/ListFailure.h"

#include "core/Globals.h"

void ListFailure::TellNoMemory() {
    Globals::ErrorBox(QStringLiteral("There is not enough memory to show the list. It was left as it was."));
}
