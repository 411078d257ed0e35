#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class QAction;
class QMenu;

// Answers pop-up menus (QMenu::exec) from the event loop: each step sees the
// open pop-up, records its items and picks one (or none).
class PopupDriver : public QObject {
public:
    using Step = std::function<QAction*(QMenu* menu)>;

    PopupDriver();

    void Queue(Step step) { steps_.push_back(std::move(step)); }

    // Picks the item at a position (separators count).
    void QueuePickAt(int index);
    void QueuePickNamed(const QString& objectName);
    void QueueDismiss();

    bool Done() const { return steps_.empty(); }

    QList<QPointer<QMenu>> menusSeen;
    QList<QStringList> textsSeen;    // item texts, separators as "-"
    QList<QList<bool>> enabledSeen;  // item enabled flags

private:
    void Poll();

    QTimer timer_;
    std::deque<Step> steps_;
    QPointer<QMenu> lastMenu_;
};
