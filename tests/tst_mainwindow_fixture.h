#pragma once

// Shared set-up of the main-window test programs: a throw-away home, a
// started App with its database, helpers that add rows, and a driver for
// pop-up menus.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/ListBox.h"
#include "support/ModalDriver.h"
#include "support/TestHome.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

// Lets the next `count` dialogs that a command opens close again at once, as
// Cancel would: for tests that only follow a command to its dialog.
inline void CancelNextDialogs(ModalDriver& driver, int count) {
    for (int i = 0; i < count; ++i)
        driver.QueueHandler([](QWidget* modal) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
}

// A started program in a temporary home. Destroying it deletes the main
// window and the App.
class MainWindowHarness {
public:
    MainWindowHarness() { MainWindow::SetCommandTrace(&trace); }

    ~MainWindowHarness() {
        MainWindow::SetCommandTrace(nullptr);
        MainWindow::SetHelpFileOverride(QString());
        Desktop::SetRecorder(nullptr);
        DeleteWindow();
        home.DestroyApp();
    }

    // Runs the program's start-up: preferences, database, shown and filled window.
    MainWindow* Start() {
        app = home.MakeApp();
        app->Event_Open();
        window = MainWindow::Instance();
        return window;
    }

    // Ends this run and starts the program again in the same home.
    MainWindow* Restart() {
        DeleteWindow();
        home.DestroyApp();
        return Start();
    }

    void DeleteWindow() {
        if (MainWindow::Exists())
            delete MainWindow::Instance();
        window = nullptr;
    }

    bool Activate() {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    // A failed write is recorded as a test failure; the ID is then -1.
    static bool Written(bool ok) { return QTest::qVerify(ok, "write", "adding a fixture row", __FILE__, __LINE__); }

    qint64 AddCategory(const QString& name) {
        if (!Written(app->DB->SQLExecute(QStringLiteral("INSERT INTO Categories (Category) VALUES (?)"), {name})))
            return -1;
        const qint64 id = app->DB->LastRowID();
        return Written(app->DB->Commit()) ? id : -1;
    }

    struct Entry {
        QString description;
        QStringList names;
        QStringList values;
        QStringList masks;
        QString notes;
        QString file;
        QString secureCode;
    };

    qint64 AddEntry(qint64 categoryId, const Entry& entry) {
        QStringList masks = entry.masks;
        while (masks.size() < entry.names.size())
            masks << QStringLiteral("False");
        if (!Written(app->DB->SQLExecute(
                QStringLiteral("INSERT INTO Passwords (Description, FieldName, FieldValue, FieldMask, File, Notes, "
                               "Cmd, SecureCode, CategoryID) VALUES (?, ?, ?, ?, ?, ?, '', ?, ?)"),
                {entry.description, entry.names.join(QLatin1Char('\n')), entry.values.join(QLatin1Char('\n')),
                 masks.join(QLatin1Char('\n')), entry.file, entry.notes, entry.secureCode, categoryId})))
            return -1;
        const qint64 id = app->DB->LastRowID();
        return Written(app->DB->Commit()) ? id : -1;
    }

    qint64 AddEntry(qint64 categoryId, const QString& description) {
        Entry entry;
        entry.description = description;
        return AddEntry(categoryId, entry);
    }

    // Visible names of a list's rows, top to bottom.
    static QStringList Names(const ListBox* list) {
        QStringList names;
        for (int row = 0; row < list->ListCount(); ++row)
            names << list->Cell(row, 0);
        return names;
    }

    static QList<int> SelectedRows(const ListBox* list) {
        QList<int> rows;
        for (int row = 0; row < list->ListCount(); ++row)
            if (list->Selected(row))
                rows << row;
        return rows;
    }

    TestHome home;
    App* app = nullptr;
    MainWindow* window = nullptr;
    QStringList trace;  // commands the window ran
};

// Answers pop-up menus (QMenu::exec) from the event loop: each step sees the
// open pop-up, records its items and picks one (or none).
class PopupDriver : public QObject {
public:
    using Step = std::function<QAction*(QMenu* menu)>;

    PopupDriver() {
        connect(&timer_, &QTimer::timeout, this, &PopupDriver::Poll);
        timer_.start(5);
    }

    void Queue(Step step) { steps_.push_back(std::move(step)); }

    // Picks the item at a position (separators count).
    void QueuePickAt(int index) {
        Queue([index](QMenu* menu) { return menu->actions().value(index); });
    }
    void QueuePickNamed(const QString& objectName) {
        Queue([objectName](QMenu* menu) {
            for (QAction* action : menu->actions())
                if (action->objectName() == objectName)
                    return action;
            return static_cast<QAction*>(nullptr);
        });
    }
    void QueueDismiss() {
        Queue([](QMenu*) { return static_cast<QAction*>(nullptr); });
    }

    bool Done() const { return steps_.empty(); }

    QList<QPointer<QMenu>> menusSeen;
    QList<QStringList> textsSeen;    // item texts, separators as "-"
    QList<QList<bool>> enabledSeen;  // item enabled flags

private:
    void Poll() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || menu == lastMenu_ || steps_.empty())
            return;
        lastMenu_ = menu;
        Step step = std::move(steps_.front());
        steps_.pop_front();
        QStringList texts;
        QList<bool> enabled;
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            enabled << action->isEnabled();
        }
        menusSeen << menu;
        textsSeen << texts;
        enabledSeen << enabled;
        QAction* chosen = step(menu);
        if (chosen) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
        // The same menu object may pop up again for a later step.
        QTimer::singleShot(0, this, [this] { lastMenu_ = nullptr; });
    }

    QTimer timer_;
    std::deque<Step> steps_;
    QPointer<QMenu> lastMenu_;
};
