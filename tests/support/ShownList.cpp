#include "support/ShownList.h"

#include <QHeaderView>
#include <QKeySequence>
#include <QStyledItemDelegate>
#include <QTest>

#include <algorithm>

namespace {

// Every row the same height, whatever the font.
class FixedHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ShownList::kRowHeight};
    }
};

// Counts the key presses and releases that reach a widget.
class KeyCounter : public QObject {
public:
    int events = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            ++events;
        return QObject::eventFilter(object, event);
    }
};

// The presses and releases a QTest key click sends: each modifier is pressed
// before the key and released after it.
int EventsOfAClick(QKeyCombination key) {
    int events = 2;
    for (const Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier})
        if (key.keyboardModifiers().testFlag(held))
            events += 2;
    return events;
}

}  // namespace

QString ShownList::RowName(int row) { return QStringLiteral("%1 row %2").arg(QChar(u'a' + row % 26)).arg(row); }

QList<int> ShownList::Rows(int first, int last) {
    QList<int> rows;
    for (int row = first; row <= last; ++row)
        rows << row;
    return rows;
}

ShownList::ShownList(QAbstractItemView::SelectionMode mode, int count) : count_(count) {
    list.setItemDelegate(new FixedHeight(&list));
    list.setSelectionMode(mode);
    list.SetHeading(0, QStringLiteral("Entries"));
    Fill();
    list.show();
    const int frame = list.height() - list.viewport()->height();
    list.resize(200, frame + kShownRows * kRowHeight);
}

void ShownList::Fill() {
    QList<QStringList> rows;
    for (int row = 0; row < count_; ++row)
        rows << QStringList{RowName(row), QString::number(row)};
    list.AddRows(rows);
}

bool ShownList::Ready() {
    list.activateWindow();
    list.setFocus();
    return QTest::qWaitForWindowActive(&list);
}

int ShownList::TopRow() const { return list.indexAt(QPoint(1, 1)).row(); }

QList<int> ShownList::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool ShownList::Run(const QString& steps) {
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        const QString verb = step.section(u':', 0, 0);
        const QString what = step.section(u':', 1);
        if (verb == u"unselect") {
            list.clearSelection();
        } else if (verb == u"refill") {
            list.DeleteAllRows();
            Fill();
        } else if (verb == u"type") {
            list.TypeSelect(what);
        } else if (verb == u"select") {
            list.SetListIndex(what.toInt());
        } else if (verb.endsWith(u"click")) {
            const Qt::KeyboardModifiers held = verb == u"shift-click"  ? Qt::ShiftModifier
                                               : verb == u"ctrl-click" ? Qt::ControlModifier
                                                                       : Qt::NoModifier;
            list.ScrollToRow(what.toInt());
            QTest::mouseClick(list.viewport(), Qt::LeftButton, held, list.RowRect(what.toInt()).center());
        } else {
            const QKeyCombination key = QKeySequence::fromString(step)[0];
            if (key.key() == Qt::Key_unknown) {
                qWarning("unknown step %s", qPrintable(step));
                return false;
            }
            // With a screen reader listening, Qt hands each key event to it
            // first and delivers it once the reader has let it pass, each
            // event on its own: the next step waits for all of them, as the
            // Shift press alone comes in before the key it holds.
            KeyCounter counter;
            list.installEventFilter(&counter);
            QTest::keyClick(&list, key.key(), key.keyboardModifiers());
            const int expected = EventsOfAClick(key);
            const bool arrived = QTest::qWaitFor([&] { return counter.events >= expected; }, 30000);
            list.removeEventFilter(&counter);
            if (!arrived) {
                qWarning("the key %s never reached the list", qPrintable(step));
                return false;
            }
        }
    }
    return true;
}
