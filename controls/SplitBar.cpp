#include "controls/SplitBar.h"

#include "controls/SplitBarAccessible.h"
#include "controls/Splitview.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

// Tab reaches it; the mouse goes through to the split view, which drags and
// double-clicks the bar it draws.
SplitBar::SplitBar(Splitview* owner, int divider) : QWidget(owner), owner_(owner), divider_(divider) {
    SplitBarAccessible::Install();
    setObjectName(QStringLiteral("SplitBar%1").arg(divider));
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int SplitBar::Position() const { return owner_->DividerPosition(divider_); }

int SplitBar::Minimum() const { return owner_->DividerRange(divider_).first; }

int SplitBar::Maximum() const { return owner_->DividerRange(divider_).second; }

void SplitBar::MoveTo(int position) { owner_->MoveDivider(divider_, position); }

void SplitBar::Place(const QRect& area) {
    setGeometry(area);
    const int position = Position();
    if (position == heardAt_)
        return;
    heardAt_ = position;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent moved(this, position);
        QAccessible::updateAccessibility(&moved);
    }
}

void SplitBar::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool sideBySide = owner_->Vertical();
    const int key = event->key();
    int step = 0;
    if (key == (sideBySide ? Qt::Key_Left : Qt::Key_Up))
        step = -kStep;
    else if (key == (sideBySide ? Qt::Key_Right : Qt::Key_Down))
        step = kStep;

    if (step != 0) {
        // A pane's least size may hold the bar where it is, or throw it back
        // to a collapse, for a step or several: it goes on to the first place
        // that lies the way the key points.
        const int from = Position();
        for (int to = from + step; to >= Minimum() && to <= Maximum(); to += step) {
            MoveTo(to);
            if ((Position() - from) * step > 0)
                break;
        }
    } else if (key == Qt::Key_Home) {
        MoveTo(Minimum());
    } else if (key == Qt::Key_End) {
        MoveTo(Maximum());
    } else if (key == Qt::Key_Space) {
        owner_->DoubleClickDivider(divider_);
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The split view draws the bar; this only shows that it has the keyboard.
void SplitBar::paintEvent(QPaintEvent*) {
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}
