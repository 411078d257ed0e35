#include "controls/HelpIcon.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegion>

HelpIcon::HelpIcon(int size, const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(name);
    setFixedSize(size + 2 * Margin, size + 2 * Margin);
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
    const QRect room = rect().adjusted(Margin, Margin, -Margin, -Margin);
    if (!picture_.isNull()) {
        const QSize shown = picture_.deviceIndependentSize().toSize().scaled(room.size(), Qt::KeepAspectRatio);
        const QRect place(
            room.topLeft() + QPoint((room.width() - shown.width()) / 2, (room.height() - shown.height()) / 2), shown);
        painter.drawPixmap(place, picture_);
    }
    if (hasFocus()) {
        const QColor ring = palette().color(QPalette::Highlight);
        for (const QRect& band : QRegion(rect()).subtracted(QRegion(room)))
            painter.fillRect(band, ring);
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
