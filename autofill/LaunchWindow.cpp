#include "autofill/LaunchWindow.h"

#include "autofill/CommandPlayer.h"
#include "autofill/KeyboardOffer.h"
#include "autofill/PauseWindow.h"
#include "controls/HelpIcon.h"
#include "controls/SmartColorWell.h"
#include "core/App.h"
#include "core/FieldList.h"
#include "core/Globals.h"
#include "core/MenuBar1.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "core/SupShell.h"
#include "data/EntryStore.h"
#include "data/SupPrefs.h"
#include "keystrokes/FocusHandback.h"
#include "keystrokes/KeySynth.h"
#include "keystrokes/KeyboardState.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/WholeOnScreen.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

QRect AvailableScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Secure codes are compared as the user types them: trimmed, case ignored.
bool SameCode(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// Whether an X window is one of this program's own: a run never types there.
bool OwnWindow(unsigned long window) {
    if (window == 0)
        return false;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->testAttribute(Qt::WA_WState_Created) && top->internalWinId() == window)
            return true;
    return false;
}

// Return, Enter or Space, each of which pushes a button.
bool IsPushKey(const QKeyEvent* event) {
    const int key = event->key();
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

QAction* AddNamedItem(QMenu& menu, const QString& text, bool enabled) {
    QAction* item = menu.addAction(text);
    item->setObjectName(text);
    item->setEnabled(enabled);
    return item;
}

}  // namespace

namespace {

QString KeyboardWarning(bool capsLock, bool shift) {
    QString warning;
    if (capsLock)
        warning = QStringLiteral("CAPSLOCK is on,");
    if (shift)
        warning += QStringLiteral(" SHIFT is pressed,");
    if (!warning.isEmpty())
        warning += QStringLiteral(" auto-complete will not work correctly.");
    return warning;
}

QString CopyHint() { return Globals::EndOfLine + QStringLiteral("Right-click fields for copy to clipboard menu."); }

}  // namespace

LaunchWindow::LaunchWindow(QWidget* parent) : DialogBase(parent) {
    SetUpWindow(QStringLiteral("LaunchWindow"), QStringLiteral("Auto-complete"), Frame::Floating);
    Build();
    Event_Open();
    // Opened from the main window, it holds the keyboard at once; later it
    // takes it when the user brings it there, but not in the middle of a
    // run: the keyboard belongs to the window it types into.
    keyboardOffer_ = std::make_unique<KeyboardOffer>(
        this, KeyboardOffer::Opening::TakesKeyboard, [this] { return !running_; },
        [this](bool held) {
            if (held)
                TookKeyboard();
            else
                SetKeyboardReachable(false);
        });
}

void LaunchWindow::TookKeyboard() {
    SetKeyboardReachable(true);
    btnAutoFill->setFocus(Qt::TabFocusReason);
}

// Qt gives a shown dialog's first button the focus, and takes it away when
// it deems the window inactive, which can come late, after the press of a
// click (the other application kept the keyboard all along): a button that
// loses the focus lets go of its press and the click is lost. So the
// controls take the keyboard only while the window really holds it, from
// the moment it took it until it is deactivated.
void LaunchWindow::SetKeyboardReachable(bool reachable) {
    keyboardHeld_ = reachable;
    ReachWithTab();
}

LaunchWindow::~LaunchWindow() = default;

void LaunchWindow::Build() {
    StaticText2 = NewLabel(QStringLiteral("File"), QStringLiteral("StaticText2"), this);
    edFile = NewTextField(QStringLiteral("edFile"), this);
    edFile->setReadOnly(true);
    UseSmallText(edFile);
    NameForScreenReaders(edFile, StaticText2);
    // The designed widths, or wider where larger text needs it (Show details
    // becomes Hide details); each button starts 12 pixels after the last, and
    // the picture 12 pixels after Close at the least. What the row needs
    // beyond the designed width widens the window and whatever spans it.
    btnAutoFill = NewButton(QStringLiteral("Auto-complete"), QStringLiteral("btnAutoFill"), this);
    btnDetails = NewButton(QStringLiteral("Hide details"), QStringLiteral("btnDetails"), this);
    const int detailsWidth = btnDetails->sizeHint().width();
    btnDetails->setText(QStringLiteral("Show details"));
    btnClose = NewButton(QStringLiteral("Close"), QStringLiteral("btnClose"), this);
    const int buttonHeight = qMax(20, btnAutoFill->sizeHint().height());
    int left = 20;
    for (const auto& [button, width] :
         {std::pair{btnAutoFill, 125}, {btnDetails, qMax(112, detailsWidth)}, {btnClose, 80}}) {
        const int wide = qMax(width, button->sizeHint().width());
        button->setGeometry(left, 14, wide, buttonHeight);
        left += wide + 12;
    }
    extraWidth_ = qMax(0, left - 373);
    Canvas1 = NewPicture(wizard_32(), 32, QStringLiteral("Canvas1"), this);
    Canvas1->setGeometry(373 + extraWidth_, 14, 32, 32);
    // The caption starts 4 pixels below the top row, which is as high as its
    // picture or, when larger text makes them taller, its buttons. Whatever
    // that moves the caption down moves everything below it too.
    const int infoTop = 14 + qMax(32, buttonHeight) + 4;
    const int rowGrowth = infoTop - 50;

    stInfo = NewLabel(QStringLiteral("..."), QStringLiteral("stInfo"), this);
    stInfo->setWordWrap(true);
    stInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = stInfo->font();
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 10.0 / 13.0);
    stInfo->setFont(small);
    stInfo->setGeometry(39, infoTop, 363 + extraWidth_, 32);
    // The longest of the warning and a run's note.
    const QString longest = std::max(KeyboardWarning(true, true), KeySynth::MemoryUnlockedText(),
                                     [](const QString& a, const QString& b) { return a.size() < b.size(); });
    const int smallGrowth = rowGrowth + CaptionGrowth(longest, 32);
    const int largeGrowth = rowGrowth + CaptionGrowth(longest + CopyHint(), 42);
    Canvas2 = new HelpIcon(16, QStringLiteral("Canvas2"), this);
    Canvas2->setPixmap(help_16());
    Canvas2->move(11 - HelpIcon::Margin, infoTop + 3 - HelpIcon::Margin);
    Canvas2->setToolTip(QStringLiteral("Click to open help"));
    connect(Canvas2, &HelpIcon::clicked, this, [] {
        if (MainWindow::Exists())
            MainWindow::Instance()->DoHelp();
    });
    CW = new SmartColorWell(this);
    CW->setObjectName(QStringLiteral("CW"));
    CW->setGeometry(287, 24, 27, 22);
    CW->setVisible(false);

    SetEscapeButton(btnClose);

    Listbox1 = new ListBox(4, this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->horizontalHeader()->show();
    Globals::SetUpFieldList(Listbox1);
    Listbox1->setGeometry(11, 92 + largeGrowth, 394 + extraWidth_, 161);
    Listbox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Listbox1, &QWidget::customContextMenuRequested, this, &LaunchWindow::Listbox1_ContextualMenu);

    btnOpen = new QToolButton(this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setText(QStringLiteral("Launch"));
    btnOpen->setToolTip(QStringLiteral("Run the associated file"));
    UseSmallText(btnOpen);
    const int fileRowGrowth = PlaceFileRow(388 + largeGrowth) - 22;
    smallHeight_ = kSmallHeight + smallGrowth;
    largeHeight_ = kLargeHeight + largeGrowth + fileRowGrowth;

    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setReadOnly(true);
    edNotes->setAccessibleName(QStringLiteral("Notes"));
    edNotes->setGeometry(11, 259 + largeGrowth, 394 + extraWidth_, 120);
    edFile->installEventFilter(this);
    for (QWidget* field : {static_cast<QWidget*>(edFile), static_cast<QWidget*>(edNotes)}) {
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QWidget::customContextMenuRequested, this,
                [this, field](const QPoint& position) { TextContextualMenu(field, position); });
    }

    // No click in this window takes the keyboard from the other application
    // (the window takes none on a click either). Given the keyboard, Tab
    // goes round the buttons (and the large form's list, notes and file
    // row). No control takes the keyboard before the window has it (see
    // SetKeyboardReachable).
    for (QWidget* control : findChildren<QWidget*>())
        control->setFocusPolicy(Qt::NoFocus);
    // (Qt keeps the order it is given only among controls that take the
    // keyboard when it is set.)
    keyboardHeld_ = large_ = true;
    ReachWithTab();
    QWidget* previous = btnAutoFill;
    for (QWidget* next :
         std::initializer_list<QWidget*>{btnDetails, btnClose, Canvas2, Listbox1, edNotes, edFile, btnOpen}) {
        setTabOrder(previous, next);
        previous = next;
    }
    keyboardHeld_ = large_ = false;
    ReachWithTab();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &LaunchWindow::Timer1_Action);
    Timer1->start();

    connect(btnAutoFill, &QPushButton::clicked, this, &LaunchWindow::btnAutoFill_Action);
    connect(btnClose, &QPushButton::clicked, this, &LaunchWindow::btnClose_Action);
    connect(btnDetails, &QPushButton::clicked, this, &LaunchWindow::btnDetails_Action);
    connect(btnOpen, &QToolButton::clicked, this, &LaunchWindow::btnOpen_Action);
}

// "File", the path and Launch share the bottom row: the label and the button
// take what their captions need, the path the rest. The row is 22 pixels
// high, or as high as larger text needs, the label 2 pixels less.
int LaunchWindow::PlaceFileRow(int top) {
    const int labelWidth = qMax(26, StaticText2->sizeHint().width());
    const int buttonWidth = qMax(58, btnOpen->sizeHint().width());
    const int rowHeight =
        std::max({22, StaticText2->sizeHint().height() + 2, edFile->sizeHint().height(), btnOpen->sizeHint().height()});
    StaticText2->setGeometry(11, top, labelWidth, rowHeight - 2);
    btnOpen->setGeometry(405 + extraWidth_ - buttonWidth, top, buttonWidth, rowHeight);
    const int fieldLeft = 11 + labelWidth + 2;
    edFile->setGeometry(fieldLeft, top, btnOpen->x() - 6 - fieldLeft, rowHeight);
    return rowHeight;
}

void LaunchWindow::Event_Open() {
    Globals::LaunchWindowClosePushed = false;
    btnOpen->setEnabled(!edFile->text().isEmpty());
    if (MainWindow::Exists())
        MainWindow::Instance()->setVisible(false);
    if (App* app = App::Instance())
        app->AutoComplete = true;
    ApplyBackground();
    SmallWindow();
    note_ = KeySynth::UntoldNote();
    InfoStr();
    // Placed at the size it opens at.
    PlaceOnScreen();
}

// A remembered position is used when it lies on the screen; otherwise the
// window is centred on that axis (by the height of its large layout). Either
// way it opens whole on the screen.
void LaunchWindow::PlaceOnScreen() {
    const QRect screen = AvailableScreen();
    const int centredLeft = static_cast<int>(screen.width() / 2.0 - 425 / 2.0);
    const int centredTop = static_cast<int>(screen.height() / 2.0 - 428 / 2.0);
    const QString storedLeft = SupPrefs::GetPref(QStringLiteral("prefLX"));
    const QString storedTop = SupPrefs::GetPref(QStringLiteral("prefLY"));
    int left = storedLeft.isEmpty() ? centredLeft : SupMisc::Val(storedLeft);
    int top = storedTop.isEmpty() ? centredTop : SupMisc::Val(storedTop);
    if (left < 0 || left > screen.width())
        left = centredLeft;
    if (top < 0 || top > screen.height())
        top = centredTop;
    WholeOnScreen::Move(this, QPoint(left, top));
}

void LaunchWindow::ApplyBackground() {
    CW->setColorFromHexString(SupPrefs::GetPref(QStringLiteral("AutoColour")));
    const QColor background = CW->getColor();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    setAutoFillBackground(true);
    // The window's own captions stay readable on any background colour.
    const QColor text = background.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
    for (QLabel* label : {stInfo, StaticText2}) {
        QPalette captions = label->palette();
        captions.setColor(QPalette::WindowText, text);
        label->setPalette(captions);
    }
}

void LaunchWindow::showEvent(QShowEvent* event) {
    DialogBase::showEvent(event);
    // A path longer than its box shows from its start: scrolled to its end,
    // as filling leaves it, it would begin with a letter cut in half.
    edFile->setCursorPosition(0);
    Event_Activate();
}

void LaunchWindow::Event_Activate() { btnOpen->setEnabled(!edFile->text().isEmpty()); }

// The caption has room for two lines of the longest warning (three in the
// large form, with the copy hint) at the usual text size; larger text makes
// the form as much taller as the caption needs, the large form below it.
int LaunchWindow::CaptionGrowth(const QString& text, int room) const {
    QLabel probe(text);
    probe.setFont(stInfo->font());
    probe.setWordWrap(true);
    return qMax(0, probe.heightForWidth(stInfo->width()) - room);
}

void LaunchWindow::SmallWindow() {
    btnDetails->setText(QStringLiteral("Show details"));
    setFixedSize(425 + extraWidth_, smallHeight_);
    large_ = false;
    ReachWithTab();
}

void LaunchWindow::LargeWindow() {
    btnDetails->setText(QStringLiteral("Hide details"));
    setFixedSize(425 + extraWidth_, largeHeight_);
    large_ = true;
    ReachWithTab();
}

// Qt chains only controls that take the keyboard: the small form leaves out
// those it hides.
void LaunchWindow::ReachWithTab() {
    for (QWidget* control : std::initializer_list<QWidget*>{btnAutoFill, btnDetails, btnClose, Canvas2})
        control->setFocusPolicy(keyboardHeld_ ? Qt::TabFocus : Qt::NoFocus);
    for (QWidget* control : std::initializer_list<QWidget*>{Listbox1, edNotes, edFile, btnOpen})
        control->setFocusPolicy(keyboardHeld_ && large_ ? Qt::TabFocus : Qt::NoFocus);
}

void LaunchWindow::btnDetails_Action() {
    if (large_)
        SmallWindow();
    else
        LargeWindow();
    InfoStr();
}

void LaunchWindow::Timer1_Action() { InfoStr(); }

void LaunchWindow::InfoStr() {
    const QString warning = KeyboardWarning(KeyboardState::CapsLockOn(), KeyboardState::ShiftDown());
    btnAutoFill->setEnabled(warning.isEmpty() && !running_);
    btnDetails->setEnabled(warning.isEmpty());
    QString text = warning;
    if (warning.isEmpty() && !note_.isEmpty()) {
        text = note_;
    } else if (warning.isEmpty()) {
        const bool small = !large_;
        const QString word = small ? QStringLiteral("Show") : QStringLiteral("Hide");
        const QString verb = small ? QStringLiteral("display") : word.toLower();
        text = QStringLiteral("Click '") + word + QStringLiteral(" details' to ") + verb +
               QStringLiteral(" password details.");
    }
    if (large_)
        text += CopyHint();
    ShowInfo(text);
}

void LaunchWindow::ShowInfo(const QString& text) {
    stInfo->setText(text);
    // Larger text may need a third line: the caption then grows into the
    // room above the list, which only the large form has.
    const int room = (large_ ? Listbox1->y() : height()) - stInfo->y();
    stInfo->resize(stInfo->width(), qBound(32, stInfo->heightForWidth(stInfo->width()), room));
}

void LaunchWindow::btnClose_Action() {
    Globals::LaunchWindowClosePushed = true;
    close();
}

void LaunchWindow::btnOpen_Action() {
    // Tied to the application, not to this window: the desktop may answer
    // after the window has closed, and the user is still told.
    SupShell::LaunchFile(edFile->text(), QCoreApplication::instance());
}

bool LaunchWindow::SecureCodeStillAccepted(const QString& description, const QString& secureCode, bool* asked) {
    *asked = false;
    if (secureCode.trimmed().isEmpty() || SameCode(secureCode, AcceptedSecureCode))
        return true;
    *asked = true;
    if (!Globals::GetSecureCode(description, secureCode))
        return false;
    AcceptedSecureCode = secureCode;
    return true;
}

void LaunchWindow::btnAutoFill_Action() {
    // One run at a time: a second click while the keys of the first are
    // still going out would interleave the two.
    if (running_)
        return;
    running_ = true;
    // A click (a double click, an impatient second click) that comes while
    // the keys go out must not type the entry a second time once this run
    // ends: the button takes none until that input has been handled.
    btnAutoFill->setEnabled(false);
    closeAfterRun_ = false;
    bool played = true;
    std::optional<Entry> row;
    if (Database* db = App::ConnectedDatabase())
        row = EntryStore(*db).Read(RecordNumber);
    if (row && !CmdStr.isEmpty())
        played = Play(*row);
    // Everything the display sent during the run (the run answers input only
    // between its keys, not after its last one) reaches the disabled button
    // now, and is dropped. Still running: a Close in it ends up below.
    QGuiApplication::sync();
    running_ = false;
    const bool closedByRun = played && SupPrefs::PrefIsTrue(QStringLiteral("CloseAutoComplete")) && !DontClose;
    // What the run found for the user is told in the window that stays
    // open, or in the next one.
    if (!closeAfterRun_ && !closedByRun && note_.isEmpty())
        note_ = KeySynth::UntoldNote();
    InfoStr();
    if (closeAfterRun_) {
        close();
        return;
    }
    if (closedByRun) {
        closedByRun_ = true;
        close();
        return;
    }
    if (const std::optional<unsigned long> cameFrom = std::exchange(messageCameFrom_, std::nullopt))
        keyboardOffer_->TakeBack(*cameFrom);
}

// One run of the script; false when it did not run to its end (the user's
// Abort at a pause does not count: the script ends there).
bool LaunchWindow::Play(const Entry& row) {
    QString why;
    // The run belongs to the window that has the keyboard now, when the user
    // clicked. When this window has it, the user came here with the keyboard
    // and the run belongs to the window they came from: it gets the keyboard
    // back before anything is bound.
    unsigned long cameFrom = 0;
    if (OwnWindow(FocusHandback::FocusedWindow())) {
        cameFrom = keyboardOffer_->CameFrom();
        if (cameFrom == 0 || OwnWindow(cameFrom)) {
            Tell(KeySynth::NoTargetText());
            return false;
        }
        if (!FocusHandback::GiveBack(cameFrom, &why)) {
            Tell(why);
            return false;
        }
    }
    const unsigned long target = cameFrom != 0 ? cameFrom : FocusHandback::FocusedWindow();
    std::unique_ptr<KeySynth> keys = KeySynth::Make();
    if (!keys->Begin(&why)) {
        Tell(why);
        return false;
    }
    // Another window may have taken the keyboard between the handback and
    // the binding: the run would belong to it.
    if (cameFrom != 0 && !FocusHandback::HasKeyboard(cameFrom)) {
        keys->End();
        Tell(KeySynth::FocusMovedText());
        return false;
    }
    // The entry may have been given a secure code since the window opened;
    // its values are typed only for a code the user gave. The prompt takes
    // the keyboard for a while: the run's window gets it back afterwards.
    bool asked = false;
    if (!SecureCodeStillAccepted(row.Description, row.SecureCode, &asked)) {
        keys->End();
        return false;
    }
    if (asked && target != 0 && !FocusHandback::GiveBack(target, &why)) {
        keys->End();
        Tell(why);
        return false;
    }
    CommandPlayer player(*keys, {[this] {
                                     edNotes->viewport()->update();
                                     PauseWindow::Instance()->exec();
                                 },
                                 [this] {
                                     LargeWindow();
                                     edNotes->viewport()->update();
                                 },
                                 [] { QCoreApplication::processEvents(); }});
    player.SetEntry(row);
    player.Play(CmdStr);
    DontClose = player.DontClose();
    keys->End();
    if (player.StopReason().isEmpty())
        return true;
    InfoStr();
    Tell(player.StopReason());
    return false;
}

// The message takes the keyboard; once the run is over the window takes it
// back (btnAutoFill_Action), and the user came from the window that had it
// before the message, where that is another application's.
void LaunchWindow::Tell(const QString& text) {
    const unsigned long before = FocusHandback::FocusedWindow();
    Globals::ErrorBox(text);
    messageCameFrom_ = OwnWindow(before) ? keyboardOffer_->CameFrom() : before;
}

void LaunchWindow::Parse(const QString& token) {
    std::unique_ptr<KeySynth> keys = KeySynth::Make();
    QString why;
    if (!keys->Begin(&why))
        return;
    CommandPlayer player(*keys, {});
    if (Database* db = App::ConnectedDatabase())
        if (const std::optional<Entry> row = EntryStore(*db).Read(RecordNumber))
            player.SetEntry(*row);
    player.Parse(token);
    keys->End();
}

void LaunchWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Stop the keystrokes first; the run closes the window when it has.
        Globals::AbortParsing = true;
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    DialogBase::closeEvent(event);
}

// The keys come here when no button took them: Return on any button (a
// button takes only Space itself), Return or Space on the list, the notes or
// the file row.
void LaunchWindow::keyPressEvent(QKeyEvent* event) {
    if (IsPushKey(event)) {
        event->accept();
        if (!event->isAutoRepeat()) {
            auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
            pushKey_ = event->key();
            pushedByKey_ = focused ? focused : btnAutoFill;
        }
        return;
    }
    DialogBase::keyPressEvent(event);
}

void LaunchWindow::keyReleaseEvent(QKeyEvent* event) {
    if (!PushOnRelease(event))
        DialogBase::keyReleaseEvent(event);
}

// A line edit keeps every key's release to itself, also when read-only.
bool LaunchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edFile && event->type() == QEvent::KeyRelease && PushOnRelease(static_cast<QKeyEvent*>(event)))
        return true;
    return DialogBase::eventFilter(watched, event);
}

bool LaunchWindow::PushOnRelease(QKeyEvent* event) {
    if (!IsPushKey(event) || event->isAutoRepeat() || !pushedByKey_ || event->key() != pushKey_)
        return false;
    const QPointer<QAbstractButton> button = std::exchange(pushedByKey_, nullptr);
    event->accept();
    if (button->isEnabled() && button->isVisible())
        button->click();
    return true;
}

void LaunchWindow::done(int result) {
    if (running_) {
        Globals::AbortParsing = true;
        closeAfterRun_ = true;
        return;
    }
    if (!closed_) {
        closed_ = true;
        Event_Close();
    }
    DialogBase::done(result);
    // The application the run typed into keeps the keyboard and stays in
    // front: the main window comes back behind it. Only once this window is
    // gone: a window manager keeps a program's windows just below its
    // floating window, so the main window shown while this one is up would
    // go over the application.
    if (closedByRun_ && MainWindow::Exists())
        MainWindow::Instance()->ShowBehindFrontWindow();
    // Closed any way, the window is gone: the next use builds a fresh one.
    deleteLater();
}

void LaunchWindow::Event_Close() {
    Timer1->stop();
    SupPrefs::PutPref(QStringLiteral("prefLX"), QString::number(x()));
    SupPrefs::PutPref(QStringLiteral("prefLY"), QString::number(y()));
    if (App* app = App::Instance())
        app->AutoComplete = false;
    if (!MainWindow::Exists())
        return;
    MainWindow* main = MainWindow::Instance();
    if (closedByRun_)
        return;  // shown by done(), behind the application
    main->setVisible(true);
    main->raise();
    main->activateWindow();
}

void LaunchWindow::Listbox1_ContextualMenu(const QPoint& position) {
    const int row = Listbox1->ListIndex();
    QMenu menu(this);
    QAction* copy = AddNamedItem(menu, QStringLiteral("Copy to clipboard"), Listbox1->ListCount() > 0);
    const bool urlRow = row < 0 || Listbox1->Cell(row, 0).toUpper() == QLatin1String("URL");
    QAction* open = AddNamedItem(menu, QStringLiteral("Open URL"), urlRow);
    QAction* chosen = menu.exec(Listbox1->viewport()->mapToGlobal(position));
    if (!chosen || row < 0)
        return;
    const QString value = FieldList::Of(Listbox1)->Value(row);
    if (chosen == copy)
        Desktop::SetClipboardText(value);
    else if (chosen == open)
        SupShell::OpenAddress(value);
}

void LaunchWindow::TextContextualMenu(QWidget* field, const QPoint& position) {
    QMenu menu(this);
    QAction* copy = AddNamedItem(menu, QStringLiteral("Copy"), true);
    QAction* selectAll = AddNamedItem(menu, QStringLiteral("Select All"), true);
    QAction* chosen = menu.exec(field->mapToGlobal(position));
    auto* line = qobject_cast<QLineEdit*>(field);
    auto* area = qobject_cast<QPlainTextEdit*>(field);
    if (chosen == copy) {
        QString selected = line ? line->selectedText() : area->textCursor().selectedText();
        if (!selected.isEmpty())
            Desktop::SetClipboardText(selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    } else if (chosen == selectAll) {
        if (line)
            line->selectAll();
        else
            area->selectAll();
    }
}
