/*
 * Builds the main window's toolbar from actions created in a fixed order, so buttons appear left
 * to right as they are added, with two separators splitting them into groups. AddButton and
 * AddSeparator each create a QAction on the bar, give it the object name of the member it is
 * stored in and return it, which is how the owner's dispatch on objectName() finds it. The
 * constructor then forwards every triggered action that is not a separator through the Action
 * signal.
 */
#include "core/Toolbar1.h"

#include <QAction>
#include <QFont>
#include <QIcon>

#include "core/Pictures.h"

Toolbar1::Toolbar1(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("Toolbar1"));
    // Screen readers name the bar as they enter it; the main window's
    // right-click menu of bars lists it by its title.
    setWindowTitle(QStringLiteral("Toolbar"));
    setAccessibleName(windowTitle());
    // Neither movable nor floatable, so the bar stays in the spot the main window gives it.
    setMovable(false);
    setFloatable(false);
    // Text under each icon makes the buttons wide, which is why the style sheet shrinks the font
    // and padding.
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(24, 24));
    // All ten buttons must fit the default 480-pixel window without the
    // overflow arrow hiding the last ones.
    setStyleSheet(QStringLiteral("QToolButton { font-size: 8pt; padding: 0px 1px; }"));

    // Each icon comes from a Pictures function; a null pixmap leaves that button with its caption
    // alone.
    btnCategory = AddButton(QStringLiteral("btnCategory"), QStringLiteral("Category"),
                            QStringLiteral("Create a new category"), Untitled());
    btnDelCat = AddButton(QStringLiteral("btnDelCat"), QStringLiteral("Delete"), QStringLiteral("Delete category"),
                          Untitled1());
    ToolItem2 = AddSeparator(QStringLiteral("ToolItem2"));
    btnPassword = AddButton(QStringLiteral("btnPassword"), QStringLiteral("Password"),
                            QStringLiteral("Create a new password record"), Untitled2());
    btnEdit = AddButton(QStringLiteral("btnEdit"), QStringLiteral("Edit"),
                        QStringLiteral("Edit the currently selected password"), Untitled3());
    btnDelete = AddButton(QStringLiteral("btnDelete"), QStringLiteral("Delete"), QStringLiteral("Delete password"),
                          Untitled4());
    ToolItem1 = AddSeparator(QStringLiteral("ToolItem1"));
    btnLaunch = AddButton(QStringLiteral("btnLaunch"), QStringLiteral("Launch"),
                          QStringLiteral("Open web page / file associated with the selected password and open "
                                         "auto-complete window"),
                          Untitled5());
    btnAuto = AddButton(QStringLiteral("btnAuto"), QStringLiteral("Auto"), QStringLiteral("Open auto-complete window"),
                        Untitled6());
    // With an empty help tag, QAction falls back to its text for the tooltip, so the button still
    // shows "Preferences".
    btnPrefs = AddButton(QStringLiteral("btnPrefs"), QStringLiteral("Preferences"), QString(), Untitled7());

    // Separators are filtered out so that receivers of Action only ever see buttons.
    connect(this, &QToolBar::actionTriggered, this, [this](QAction* item) {
        if (!item->isSeparator())
            Q_EMIT Action(item);
    });
}

QAction* Toolbar1::AddButton(const QString& name, const QString& caption, const QString& helpTag, const QPixmap& icon) {
    // Parented to the bar, which deletes the action with itself.
    auto* button = new QAction(this);
    button->setObjectName(name);
    button->setEnabled(true);
    button->setText(caption);
    button->setToolTip(helpTag);
    if (!icon.isNull())
        button->setIcon(QIcon(icon));
    addAction(button);
    // Tab reaches the toolbar's buttons too; a click leaves the keyboard where it was.
    if (QWidget* shown = widgetForAction(button))
        shown->setFocusPolicy(Qt::TabFocus);
    return button;
}

QAction* Toolbar1::AddSeparator(const QString& name) {
    QAction* separator = addSeparator();
    separator->setObjectName(name);
    separator->setText(QStringLiteral("Untitled"));
    return separator;
}
