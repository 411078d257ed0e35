#include "core/DialogBase.h"

#include "controls/ComboBoxAccessible.h"
#include "controls/DecorativePicture.h"
#include "controls/HiddenTextAccessibility.h"
#include "controls/KeyboardContextMenu.h"
#include "core/App.h"
#include "core/MainWindowHooks.h"
#include "core/SingleLineValidator.h"
#include "platform/SecretText.h"
#include "platform/WindowFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWindow>

#include <limits>

namespace {
// Qt cuts a line edit's text at 32,767 characters unless told otherwise.
constexpr int kNoMaximumLength = std::numeric_limits<int>::max();

// Emptying the field lets go of its text, the text it laid out and its undo
// history; the signals stay silent, for the window may be half destroyed.
void WipeField(QLineEdit* field) {
    QString text = field->text();
    const QSignalBlocker blocker(field);
    field->setText(QString());
    SecretText::Wipe(text);
}

// Each block's laid-out line is a string of its own. The document's own
// buffer is out of reach: Qt hands out only copies of it, so it is only
// emptied here.
void WipeDocument(QTextDocument* document) {
    const QSignalBlocker blocker(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (QTextLayout* layout = block.layout()) {
            QString line = layout->text();
            layout->setText(QString());
            SecretText::Wipe(line);
        }
    }
    document->clear();
    document->clearUndoRedoStacks();
}
}  // namespace

// The window manager learns the title-bar buttons from the flags each window
// sets, whatever the manager reads. Combo boxes are described before any of
// the dialog's exists: screen readers are to hear each one by its label.
DialogBase::DialogBase(QWidget* parent) : QDialog(parent) {
    WindowFrame::Follow(this);
    ComboBoxAccessible::Install();
}

DialogBase::~DialogBase() { WipeInputs(this); }

void DialogBase::WipeInputs(QWidget* window) {
    for (QLineEdit* field : window->findChildren<QLineEdit*>())
        WipeField(field);
    for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>())
        WipeDocument(box->document());
    for (QTextEdit* box : window->findChildren<QTextEdit*>())
        WipeDocument(box->document());
}

void DialogBase::SetUpWindow(const QString& name, const QString& title, Frame frame) {
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    constexpr Qt::WindowFlags titleBar = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    switch (frame) {
    case Frame::Standard:
        setWindowFlags(Qt::Dialog | titleBar | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
        break;
    case Frame::CloseOnly:
        setWindowFlags(Qt::Dialog | titleBar | Qt::WindowCloseButtonHint);
        break;
    case Frame::TitleOnly:
        setWindowFlags(Qt::Dialog | titleBar);
        break;
    case Frame::Floating:
        // No title bar: the only way to have no title-bar button under every
        // window manager. The window moves by dragging its background.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::CustomizeWindowHint);
        floating_ = true;
        break;
    }
    setWindowTitle(title);
}

void DialogBase::mousePressEvent(QMouseEvent* event) {
    if (floating_ && event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void DialogBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Here the window is not yet mapped: the window manager learns its
    // owner as it maps it. A message was given its owner before it was
    // placed (to show over it).
    const bool owned = windowHandle() && windowHandle()->transientParent();
    if (!event->spontaneous() && isModal() && WindowFrame::Titled(windowFlags()) && !owned)
        StayWithFrontWindow(this);
}

void DialogBase::keyPressEvent(QKeyEvent* event) {
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && event->key() == Qt::Key_Escape) {
        if (escapeButton_ && escapeButton_->isEnabled())
            escapeButton_->click();
        event->accept();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (returnButton_ && returnButton_->isEnabled())
            returnButton_->click();
        // QDialog would otherwise push its default button; ours have none.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QPushButton* DialogBase::NewButton(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumWidth(80);
    return button;
}

QLabel* DialogBase::NewLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLineEdit* DialogBase::NewTextField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    MakeSingleLine(field);
    return field;
}

void DialogBase::MakeSingleLine(QLineEdit* field) {
    field->setMaxLength(kNoMaximumLength);
    SingleLineValidator::Install(field);
}

QLineEdit* DialogBase::NewMasterPasswordField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaxLength(kNoMaximumLength);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

QLineEdit* DialogBase::NewSecretField(const QString& name, QWidget* parent) {
    QLineEdit* field = NewTextField(name, parent);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

QLabel* DialogBase::NewPicture(const QPixmap& picture, int size, const QString& name, QWidget* parent) {
    auto* holder = new DecorativePicture(parent);
    holder->setObjectName(name);
    holder->setFixedSize(size, size);
    holder->setPixmap(picture);
    return holder;
}

QCheckBox* DialogBase::NewCheckBox(const QString& caption, const QString& name, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

void DialogBase::Reveal(QLineEdit* field, bool plainly) { HiddenTextAccessibility::SetHidden(field, !plainly); }

void DialogBase::ReturnPushes(QLineEdit* field, QPushButton* button) {
    QObject::connect(field, &QLineEdit::returnPressed, button, &QPushButton::click);
}

void DialogBase::UseEditMenu(QWidget* widget) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    KeyboardContextMenu::Enable(widget);
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget, [widget](const QPoint& at) {
        if (App* app = App::Instance())
            app->ShowEditMenu(KeyboardContextMenu::GlobalPosition(widget, at));
    });
}

QHBoxLayout* DialogBase::ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch(1);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}

void DialogBase::AddLabelledRow(QGridLayout* grid, int row, QLabel* label, QWidget* field, int fieldColumnSpan) {
    grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(field, row, 1, 1, fieldColumnSpan);
    NameForScreenReaders(field, label);
}

void DialogBase::NameForScreenReaders(QWidget* field, QLabel* label) {
    label->setBuddy(field);
    QString name = label->text().trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    field->setAccessibleName(name);
}

void DialogBase::UseSmallText(QWidget* widget) {
    QFont font = widget->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    widget->setFont(font);
}

void DialogBase::FixSize(QDialog* dialog, int width, int height) {
    const QSize needed = dialog->sizeHint();
    dialog->setFixedSize(qMax(width, needed.width()), qMax(height, needed.height()));
}

void DialogBase::FitHeight(QDialog* dialog) {
    QLayout* layout = dialog->layout();
    if (!layout)
        return;
    layout->activate();
    const int width = dialog->width();
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    dialog->setFixedHeight(qMax(dialog->minimumHeight(), height));
}

void DialogBase::PlaceOverFrontWindow(QDialog* dialog) {
    QWidget* front = QApplication::activeWindow();
    if (front && front != dialog && !dialog->parentWidget())
        dialog->setParent(front, dialog->windowFlags());
}

namespace {

// A menu or a tool window floats over the window it serves: that one is
// where the user works. A menu of the bar has no parent of its own.
QWidget* WorkingWindow(QWidget* window) {
    while (window && (window->windowType() == Qt::Popup || window->windowType() == Qt::Tool ||
                      window->windowType() == Qt::ToolTip)) {
        QWidget* parent = window->parentWidget();
        window = parent ? parent->window() : nullptr;
    }
    return window && window->isVisible() && !window->isMinimized() ? window : nullptr;
}

}  // namespace

QWidget* DialogBase::FrontWindow() {
    if (QWidget* active = WorkingWindow(QApplication::activeWindow()))
        return active;
    if (QWidget* modal = WorkingWindow(QApplication::activeModalWidget()))
        return modal;
    MainWindowHooks* main = MainWindowHooks::Live();
    return main ? WorkingWindow(main->Widget()) : nullptr;
}

void DialogBase::StayWithFrontWindow(QDialog* dialog) {
    if (dialog->parentWidget())
        return;
    QWidget* front = FrontWindow();
    if (!front || front == dialog || !front->windowHandle())
        return;
    dialog->winId();  // the window handle exists from here on
    if (QWindow* handle = dialog->windowHandle())
        handle->setTransientParent(front->windowHandle());
}
