#pragma once

// Small helpers shared by the files that make up MainWindow; not for other windows.

#include "core/App.h"
#include "core/SupMisc.h"
#include "data/SupPrefs.h"
#include "database/Database.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QString>
#include <QStringList>

namespace MainWindowSupport {

inline bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

inline int PrefInt(const char* key) { return SupMisc::Val(SupPrefs::GetPref(QString::fromLatin1(key))); }
inline bool PrefEmpty(const char* key) { return SupPrefs::GetPref(QString::fromLatin1(key)).isEmpty(); }

inline bool DatabaseHasKey() {
    App* app = App::Instance();
    return app && app->DB && !app->DB->EncryptionKey().isEmpty();
}

// A hidden window comes back only through the master-password prompt: the
// program is locked while it is hidden.
inline bool LocksWhenHidden() { return SupPrefs::PrefIsTrue(QStringLiteral("Master")) && DatabaseHasKey(); }

inline void SetEnabled(QAction* item, bool enabled) {
    if (item)
        item->setEnabled(enabled);
}

inline bool IsHideKey(const QKeyEvent* event) {
    return (event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_W || event->key() == Qt::Key_M);
}

// Menu texts treat "&" as a mnemonic and a tab as the shortcut column.
inline QString MenuText(QString text) {
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

// Lets the window repaint during a long walk over the lists. User input
// waits, so the rows being walked cannot change underneath.
inline void GiveEventLoopATurn() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace MainWindowSupport
