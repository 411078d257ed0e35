/*
 * Hands out the program's compiled-in pictures through one accessor per file, each with its own
 * static slot. LoadPictureOnce fills a slot only while it is null, so a picture read once is
 * reused and a failed read is tried again on the next call. The resources are registered once,
 * before the first read.
 */
#include "core/Pictures.h"

// The resources live in a static library; nothing else references their
// object file, so register them explicitly before the first load.
static void EnsurePictureResources() {
    // A function-local static is initialised only once, even with concurrent callers, so
    // Q_INIT_RESOURCE runs a single time; that macro may not be used inside a namespace, so it
    // sits in this file-scope function.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

QPixmap LoadPictureOnce(QPixmap& slot, const QString& path) {
    if (!slot.isNull())
        return slot;
    EnsurePictureResources();
    slot.load(path);  // leaves the slot null when the file is missing or unreadable
    return slot;
}

namespace {
QPixmap Resource(QPixmap& slot, const char* fileName) {
    // Builds the resource path from the file name, so "48.png" becomes ":/resources/48.png".
    return LoadPictureOnce(slot, QStringLiteral(":/resources/") + QLatin1String(fileName));
}
}  // namespace

// Each expansion defines an accessor with its own static pixmap, so no two pictures share a slot;
// the QPixmap handed out is an implicitly shared copy of it.
#define BRINDLECOVE_PICTURE(accessor, fileName) \
    QPixmap accessor() {                        \
        static QPixmap slot;                    \
        return Resource(slot, fileName);        \
    }

BRINDLECOVE_PICTURE(PicSeparatorDot, "PicSeparatorDot.gif")
BRINDLECOVE_PICTURE(App48, "48.png")
BRINDLECOVE_PICTURE(help_16, "help_16.png")
BRINDLECOVE_PICTURE(info_48, "006.png")
BRINDLECOVE_PICTURE(close_48, "002.png")
BRINDLECOVE_PICTURE(help_48, "035.png")
BRINDLECOVE_PICTURE(move_48, "01.png")
BRINDLECOVE_PICTURE(find_48, "044.png")
BRINDLECOVE_PICTURE(folder_48, "113.png")
BRINDLECOVE_PICTURE(padlock_48, "14.png")
BRINDLECOVE_PICTURE(unlock_48, "91.png")
BRINDLECOVE_PICTURE(trash_48, "098.png")
BRINDLECOVE_PICTURE(wizard_48, "092.png")
BRINDLECOVE_PICTURE(bulb_48, "018.png")
BRINDLECOVE_PICTURE(wizard_32, "0921.png")
BRINDLECOVE_PICTURE(folder_16, "1131.png")
BRINDLECOVE_PICTURE(document_16, "061.png")
BRINDLECOVE_PICTURE(padlock_16, "047.png")
BRINDLECOVE_PICTURE(Untitled, "115.png")
BRINDLECOVE_PICTURE(Untitled1, "114.png")
BRINDLECOVE_PICTURE(Untitled2, "078.png")
BRINDLECOVE_PICTURE(Untitled3, "043.png")
BRINDLECOVE_PICTURE(Untitled4, "076.png")
BRINDLECOVE_PICTURE(Untitled5, "072.png")
BRINDLECOVE_PICTURE(Untitled6, "0922.png")
BRINDLECOVE_PICTURE(Untitled7, "1211.png")
