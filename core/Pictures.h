#pragma once

#include <QPixmap>
#include <QString>

// Every picture the program shows, compiled in under ":/resources/".
// Each accessor reads its file on first use and hands out the same
// (implicitly shared) pixmap from then on. A picture that could not be read
// comes back null, and the next call tries the file again.

// Fills `slot` from `path` unless it already holds a picture; returns the slot.
QPixmap LoadPictureOnce(QPixmap& slot, const QString& path);

QPixmap PicSeparatorDot();  // grip dot left, its mask right: 2h x h
QPixmap App48();
QPixmap help_16();
QPixmap info_48();
QPixmap close_48();
QPixmap help_48();
QPixmap move_48();
QPixmap find_48();
QPixmap folder_48();
QPixmap padlock_48();
QPixmap unlock_48();
QPixmap trash_48();
QPixmap wizard_48();
QPixmap bulb_48();
QPixmap wizard_32();
QPixmap folder_16();
QPixmap document_16();
QPixmap padlock_16();
QPixmap Untitled();   // toolbar: new category
QPixmap Untitled1();  // toolbar: delete category
QPixmap Untitled2();  // toolbar: new password
QPixmap Untitled3();  // toolbar: edit
QPixmap Untitled4();  // toolbar: delete password
QPixmap Untitled5();  // toolbar: launch
QPixmap Untitled6();  // toolbar: auto-complete
QPixmap Untitled7();  // toolbar: preferences
