#include "controls/ScrollingLabel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>

ScrollingLabel::ScrollingLabel(QLabel* label, QWidget* parent) : QScrollArea(parent), label_(label) {
    setFrameShape(QFrame::NoFrame);
    // The keyboard stays with the window's buttons, as beside a bare label.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The window's background shows through, as behind a bare label.
    viewport()->setAutoFillBackground(false);
    label_->setWordWrap(true);
    label_->setAutoFillBackground(false);
    setWidget(label_);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ScrollingLabel::TallestHeight() const {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    return shown ? shown->availableGeometry().height() / 2 : 400;
}

int ScrollingLabel::heightForWidth(int width) const {
    // The label never gets narrower than its longest word; what does not fit
    // the room is reached with the scroll bar below it.
    const int needed = label_->minimumSizeHint().width();
    int height = 0;
    if (needed > width)
        height = label_->heightForWidth(needed) + horizontalScrollBar()->sizeHint().height();
    else
        height = label_->heightForWidth(width);
    return qMin(height, TallestHeight());
}

QSize ScrollingLabel::sizeHint() const {
    const int width = qMax(minimumWidth(), 1);
    return {width, heightForWidth(width)};
}

QSize ScrollingLabel::minimumSizeHint() const { return {0, 0}; }
