/*
 * The constructor marks how many questions, messages, web addresses, launches and beeps were
 * recorded so far and keeps the entry list's text, then queues `dialogs` handlers on the
 * ModalDriver that note and dismiss each modal. Seen() reports only what came after those marks,
 * in a fixed order: dialogs, questions, messages, addresses, launches, beeps, then the entry list
 * if its text changed. The handlers hold the dialog list through a shared pointer, so one that
 * runs after this object is gone still writes into live storage.
 */
#include "support/CommandEffects.h"

#include "core/Pictures.h"
#include "editing/CategoryWindow.h"
#include "editing/PasswordWindow.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "security/SecureCodeWindow.h"
#include "support/ModalDriver.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace {

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Starts from the class name and adds the quoted text for the three known windows; e.g. a
// CategoryWindow whose name field holds Banking gives `CategoryWindow "Banking"`, and any other
// modal gives its class name alone.
QString Describe(QWidget* modal) {
    QString shown = QString::fromLatin1(modal->metaObject()->className());
    if (auto* category = qobject_cast<CategoryWindow*>(modal))
        shown += QLatin1Char(' ') + Quoted(category->edCategoryName->text());
    if (auto* editor = qobject_cast<PasswordWindow*>(modal))
        shown += QLatin1Char(' ') + Quoted(editor->edDescription->text());
    if (auto* prompt = qobject_cast<SecureCodeWindow*>(modal))
        shown += QLatin1Char(' ') + Quoted(prompt->stDescription->text());
    return shown;
}

// Copies items from index `first` onward, each with `prefix`; a `first` at or past the end gives
// an empty list, so only items added after the mark appear.
QStringList From(const QStringList& list, qsizetype first, const QString& prefix) {
    QStringList tail;
    for (qsizetype i = first; i < list.size(); ++i)
        tail << prefix + list.at(i);
    return tail;
}

}  // namespace

// Without a recorder the address, launch and beep marks stay zero and Seen() skips them.
CommandEffects::CommandEffects(ModalDriver& driver, MainWindow* window, const Desktop::Recorder* recorder, int dialogs)
    : driver_(driver),
      window_(window),
      recorder_(recorder),
      dialogs_(std::make_shared<QStringList>()),
      questions_(driver.questions.size()),
      messages_(driver.messages.size()),
      urls_(recorder ? recorder->urls.size() : 0),
      launches_(recorder ? recorder->launches.size() : 0),
      beeps_(recorder ? recorder->beeps : 0),
      entries_(EntryRows(window)) {
    for (int i = 0; i < dialogs; ++i)
        driver.QueueHandler([seen = dialogs_](QWidget* modal) {
            *seen << Describe(modal);
            // A QDialog is rejected, as Cancel would do; any other widget is only closed.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
}

QStringList CommandEffects::Seen() const {
    QStringList seen = *dialogs_;
    seen << From(driver_.questions, questions_, QStringLiteral("question: "));
    seen << From(driver_.messages, messages_, QStringLiteral("message: "));
    if (recorder_) {
        seen << From(recorder_->urls, urls_, QStringLiteral("url: "));
        seen << From(recorder_->launches, launches_, QStringLiteral("launch: "));
        // Beeps are a count, not a list: one "beep" line per increment, e.g. mark 2 and now 4 give
        // two lines.
        for (int i = beeps_; i < recorder_->beeps; ++i)
            seen << QStringLiteral("beep");
    }
    const QString entries = EntryRows(window_);
    if (entries != entries_)
        seen << entries;
    return seen;
}

QString CommandEffects::EntryRows(const MainWindow* window) {
    const QImage padlock = padlock_16().toImage();
    QStringList rows;
    const ListBox* list = window->PasswordListBox;
    for (int row = 0; row < list->ListCount(); ++row) {
        // A row counts as locked only when its picture's pixels equal the padlock icon's; any
        // other picture counts as unlocked.
        const bool locked = list->RowPicture(row).toImage() == padlock;
        rows << list->Cell(row, 0) + (locked ? QStringLiteral(" (locked)") : QString());
    }
    // E.g. rows Mail and a coded Bank give "entries: Mail, Bank (locked)".
    return QStringLiteral("entries: ") + rows.join(QStringLiteral(", "));
}
