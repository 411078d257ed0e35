#include "controls/HelpIcon.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

HelpIcon::HelpIcon(int size, const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(name);
    setFixedSize(size, size);
    // A click leaves the keyboard where it was; only Tab brings it here.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Help"));
}

void HelpIcon::setPixmap(const QPixmap& picture) {
    picture_ = picture;
    update();
}

QSize HelpIcon::sizeHint() const { return size(); }

void HelpIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!picture_.isNull()) {
        const QSize shown = picture_.deviceIndependentSize().toSize().scaled(size(), Qt::KeepAspectRatio);
        const QRect place(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
        painter.drawPixmap(place, picture_);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
}

void HelpIcon::keyPressEvent(QKeyEvent* event) {
    // Space is a button's own key; Return and Enter push this one too, since
    // it has no other use for them.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
