#include "controls/LinkLabel.h"

#include "controls/LinkLabelAccessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    LinkLabelAccessible::Install();
    setTextFormat(Qt::PlainText);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(colours);
    setCursor(Qt::PointingHandCursor);  // back to the arrow once the pointer leaves
    // Tab reaches it; a click opens it and leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    // The focus frame is drawn round the text, not round the whole row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    event->accept();
    Q_EMIT Activated();
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    // Space, as for a button. Return is left to the window: in a dialog it
    // answers the dialog (or does nothing), never opens a link by the way.
    const bool opens = event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
    if (!plain || !opens || event->isAutoRepeat()) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    Q_EMIT Activated();
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}
