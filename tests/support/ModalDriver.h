#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

// Answers modal windows in tests, so that code which runs a nested modal
// loop can be driven without a person. Message windows are acknowledged
// with OK and their texts recorded; questions take queued answers (No when
// none is queued); any other modal window goes to the next queued handler,
// or is rejected and recorded as unexpected.
class ModalDriver : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QWidget* modal)>;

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

    // Runs when a message window shows, before it is acknowledged.
    std::function<void(const QString& text)> OnMessage;

    void QueueAnswer(bool yes) { answers_.push_back(yes); }
    void QueueHandler(Handler handler) { handlers_.push_back(std::move(handler)); }
    bool HandlersLeft() const { return !handlers_.empty(); }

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

    // Clicks a push button of a window by its object name, from the event loop.
    static void Click(QWidget* window, const QString& buttonName);

private:
    void Poll();

    QTimer timer_;
    std::deque<bool> answers_;
    std::deque<Handler> handlers_;
};
