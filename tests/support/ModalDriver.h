#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class QAction;
class QMenu;

// Answers what a test's code opens and waits on, so that code which runs a
// nested event loop can be driven without a person. One timer polls; one
// queue holds the steps, each for one kind of window, served in order within
// its kind:
// - message windows are acknowledged with OK (or by AnswerMessage) and their
//   texts recorded;
// - questions take queued answers (No when none is queued);
// - any other modal window goes to the next queued handler, or is rejected
//   and recorded as unexpected;
// - pop-up menus (QMenu::exec) go to the next queued menu step, which sees
//   the menu, has its items recorded and picks one (or none). A pop-up with
//   no step queued is left alone.
class ModalDriver : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QWidget* modal)>;
    using MenuStep = std::function<QAction*(QMenu* menu)>;

    ModalDriver();
    ~ModalDriver() override;

    // Texts of the message windows seen, in order.
    QStringList messages;
    // Kinds of the message windows seen ("NotifyWindow", "NotifyBoxWindow").
    QStringList messageKinds;
    // Questions seen, in order.
    QStringList questions;
    // Class names of modal windows that nobody expected.
    QStringList unexpected;
    // Pop-up menus seen, with their item texts (separators as "-") and
    // enabled flags.
    QList<QPointer<QMenu>> menusSeen;
    QList<QStringList> textsSeen;
    QList<QList<bool>> enabledSeen;

    // Runs when a message window shows, before it is acknowledged.
    std::function<void(const QString& text)> OnMessage;
    // When set, answers each message window (from the event loop) in place
    // of the driver's click on OK: as a user does, from the keyboard say.
    Handler AnswerMessage;

    void QueueAnswer(bool yes);
    void QueueHandler(Handler handler);
    bool HandlersLeft() const { return Queued(Kind::Dialog); }

    // Queues a step for the next modal window, which must be of type T.
    template <typename T>
    void Expect(std::function<void(T*)> step) {
        QueueHandler([step](QWidget* modal) {
            auto* window = qobject_cast<T*>(modal);
            if (!window) {
                qWarning("unexpected modal window %s", modal->metaObject()->className());
                modal->close();
                return;
            }
            step(window);
        });
    }

    // Lets the next `count` dialogs close again at once, as Cancel would: for
    // tests that only follow a command to its dialog.
    void CancelNext(int count);

    void QueueMenuStep(MenuStep step);
    // Picks the item at a position (separators count).
    void QueuePickAt(int index);
    void QueuePickNamed(const QString& objectName);
    void QueueDismiss();
    bool MenusLeft() const { return Queued(Kind::Menu); }

    // Clicks a push button of a window by its object name, from the event loop.
    static void Click(QWidget* window, const QString& buttonName);

private:
    enum class Kind { Answer, Dialog, Menu };
    struct Step {
        Kind kind = Kind::Answer;
        bool yes = false;
        Handler dialog;
        MenuStep menu;
    };

    void Poll();
    void AnswerMenu(QMenu* menu);
    void AnswerModal(QWidget* modal);
    bool Queued(Kind kind) const;
    // Takes the first queued step of a kind out of the queue; false when none.
    bool Take(Kind kind, Step* step);

    QTimer timer_;
    std::deque<Step> steps_;
    QPointer<QMenu> lastMenu_;
};
