/*
 * Runs the modal Find window. It builds its widgets and layout, loads the whole-word and case
 * options from the preferences, searches the connected database for the typed text, lists the
 * hits, and opens a chosen hit's entry read-only. The results live in hits_, not in the list:
 * FillResults swaps a new FoundHits in and gives the list rows without text, and the column
 * callbacks set in ShowHitsInColumns read each cell from hits_ by row. The two options go back to
 * the preferences once, in done, however the window closes.
 */
#include "browse/FindWindow.h"

#include "browse/DeletedViewWindow.h"
#include "controls/HelpIcon.h"
#include "controls/KeyboardContextMenu.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/ListFailure.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "data/EntryStore.h"
#include "data/SupPrefs.h"
#include "data/find/EntrySearch.h"
#include "database/Database.h"
#include "lists/KeyPress.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Preference keys for the two check boxes: Listbox1_Open reads them and Event_Close writes them.
const QString kWhole = QStringLiteral("Whole");
const QString kCase = QStringLiteral("Case");
// Shown in the content column instead of the text of any hit that hits_ marks as secured.
const QString kProtected = QStringLiteral("SECURE CODE PROTECTED");

// Fields and notes span several lines; a result row shows them on one.
QString OneLine(QString text) {
    // Each line break becomes a spaced middle dot, so "a\nb" shows as "a · b".
    text.replace(QLatin1Char('\n'), QStringLiteral(" \u00B7 "));
    return text;
}

}  // namespace

FindWindow* FindWindow::Instance() { return ImplicitInstance<FindWindow>::Get(); }

bool FindWindow::Exists() { return ImplicitInstance<FindWindow>::Exists(); }

FindWindow::FindWindow() {
    SetUpWindow(QStringLiteral("FindWindow"), QStringLiteral("Find"));

    stMsg = NewLabel(QStringLiteral("Find:"), QStringLiteral("stMsg"), this);
    Canvas1 = NewPicture(QPixmap(), 48, QStringLiteral("Canvas1"), this);
    edFind = NewTextField(QStringLiteral("edFind"), this);
    btnFind = NewButton(QStringLiteral("Find"), QStringLiteral("btnFind"), this);
    btnFind->setToolTip(QStringLiteral("Begin searching"));
    // Find stays disabled until edFind_TextChange sees text; View stays disabled until
    // Listbox1_Change sees a selected row.
    btnFind->setEnabled(false);
    btnGoTo = NewButton(QStringLiteral("View"), QStringLiteral("btnGoTo"), this);
    btnGoTo->setToolTip(QStringLiteral("View the actual record"));
    btnGoTo->setEnabled(false);
    btnClose = NewButton(QStringLiteral("Close"), QStringLiteral("btnClose"), this);
    // Six columns, matching the six Column values; the widths string gives shares to the first
    // three only.
    Listbox1 = new ListBox(6, this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->SetColumnWidths(QStringLiteral("35%,35%,30%"));
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setAccessibleName(QStringLiteral("Results"));
    // The cell callbacks are installed before any search, so the first ReplaceRows already has
    // text to show for its rows.
    ShowHitsInColumns();
    cbWhole = new QCheckBox(QStringLiteral("Whole word"), this);
    cbWhole->setObjectName(QStringLiteral("cbWhole"));
    cbCase = new QCheckBox(QStringLiteral("Case sensitive"), this);
    cbCase->setObjectName(QStringLiteral("cbCase"));
    Canvas2 = new HelpIcon(16, QStringLiteral("Canvas2"), this);
    Canvas2->setToolTip(QStringLiteral("Click to open help"));
    StaticText1 = NewLabel(QStringLiteral("For security reasons the \"Password\" fields are NOT searched."),
                           QStringLiteral("StaticText1"), this);
    QPalette red = StaticText1->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    StaticText1->setPalette(red);
    UseSmallText(StaticText1);

    // Escape clicks Close, and Close ends in done, so the options are saved on this path too.
    SetEscapeButton(btnClose);
    BuildLayout();
    ConnectEvents();
    // Event_Open sets the pictures and the headings; Listbox1_Open then restores the two options
    // and puts the focus in the search field.
    Event_Open();
    Listbox1_Open();
}

void FindWindow::BuildLayout() {
    auto* search = new QGridLayout;
    search->setHorizontalSpacing(6);
    search->setVerticalSpacing(6);
    search->addWidget(stMsg, 0, 0);
    search->addWidget(edFind, 0, 1);
    search->addWidget(btnFind, 0, 2);
    auto* options = new QHBoxLayout;
    options->setSpacing(12);
    options->addWidget(cbWhole);
    options->addWidget(cbCase);
    options->addStretch(1);
    search->addLayout(options, 1, 1, 1, 2);
    search->setColumnStretch(1, 1);
    NameForScreenReaders(edFind, stMsg);

    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    top->addLayout(search, 1);
    top->addWidget(Canvas1, 0, Qt::AlignTop);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Canvas2, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    bottom->addWidget(btnGoTo);
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 20);
    layout->setSpacing(8);
    layout->addLayout(top);
    Listbox1->setMinimumHeight(209);
    Listbox1->setMaximumHeight(209);  // the list scrolls; the window keeps its designed size
    layout->addWidget(Listbox1, 1);
    layout->addWidget(StaticText1);
    layout->addLayout(bottom);
    FixSize(this, 502, 364);

    // Tab order: search field, Find, the two options, results, help, View, Close.
    setTabOrder(edFind, btnFind);
    setTabOrder(btnFind, cbWhole);
    setTabOrder(cbWhole, cbCase);
    setTabOrder(cbCase, Listbox1);
    setTabOrder(Listbox1, Canvas2);
    setTabOrder(Canvas2, btnGoTo);
    setTabOrder(btnGoTo, btnClose);
}

void FindWindow::ConnectEvents() {
    connect(edFind, &QLineEdit::textChanged, this, &FindWindow::edFind_TextChange);
    // Return in the field clicks Find, and a click on a disabled button does nothing, so an empty
    // field searches nothing.
    connect(edFind, &QLineEdit::returnPressed, this, &FindWindow::edFind_KeyDown);
    edFind->setContextMenuPolicy(Qt::CustomContextMenu);
    // The field's own menu is replaced by the application's edit menu, shown at the global
    // position KeyboardContextMenu works out from the request point.
    KeyboardContextMenu::Enable(edFind);
    connect(edFind, &QWidget::customContextMenuRequested, this, &FindWindow::edFind_MouseDown);
    connect(btnFind, &QPushButton::clicked, this, &FindWindow::btnFind_Action);
    connect(btnGoTo, &QPushButton::clicked, this, &FindWindow::btnGoTo_Action);
    connect(btnClose, &QPushButton::clicked, this, &FindWindow::btnClose_Action);
    connect(Listbox1, &ListBox::Change, this, &FindWindow::Listbox1_Change);
    connect(Listbox1, &ListBox::DoubleClick, this, &FindWindow::Listbox1_DoubleClick);
    // This is a callback rather than a signal, because its return value tells the list whether the
    // key was handled.
    Listbox1->KeyDownHandler = [this](QKeyEvent* event) { return Listbox1_KeyDown(event); };
    connect(Canvas2, &HelpIcon::clicked, this, &FindWindow::Canvas2_MouseDown);
}

void FindWindow::ShowModal() {
    // The window is placed over the front window before exec blocks until done.
    PlaceOverFrontWindow(this);
    edFind->setFocus();
    exec();  // the window is destroyed when it closes
}

void FindWindow::Event_Open() {
    Canvas1->setPixmap(find_48());
    Canvas2->setPixmap(help_16());
    Listbox1->SetHeading(CategoryColumn, QStringLiteral("Category"));
    Listbox1->SetHeading(DescriptionColumn, QStringLiteral("Description"));
    Listbox1->SetHeading(ContentColumn, QStringLiteral("Field content"));
}

void FindWindow::Listbox1_Open() {
    cbWhole->setChecked(SupPrefs::PrefIsTrue(kWhole));
    cbCase->setChecked(SupPrefs::PrefIsTrue(kCase));
    edFind->setFocus();
}

void FindWindow::Event_Close() {
    SupPrefs::PutPrefBool(kWhole, cbWhole->isChecked());
    SupPrefs::PutPrefBool(kCase, cbCase->isChecked());
}

// Every way out (Close, Escape, the close box, quitting) passes here once.
void FindWindow::done(int result) {
    // closed_ keeps Event_Close to a single run when done is reached more than once.
    if (!closed_) {
        closed_ = true;
        Event_Close();
    }
    DialogBase::done(result);
}

// Any text enables Find, even spaces alone; the length rule is checked in btnFind_Action after
// trimming.
void FindWindow::edFind_TextChange() { btnFind->setEnabled(!edFind->text().isEmpty()); }

void FindWindow::edFind_KeyDown() { btnFind->click(); }

void FindWindow::edFind_MouseDown(const QPoint& at) {
    App::Instance()->ShowEditMenu(KeyboardContextMenu::GlobalPosition(edFind, at));
}

void FindWindow::btnFind_Action() {
    // With no connected database the click does nothing and shows no message.
    Database* db = App::ConnectedDatabase();
    if (!db)
        return;
    // Three outcomes: no value means the read failed, false means there are no entries, and true
    // means the search goes on.
    const std::optional<bool> entries = EntrySearch(*db).HasEntries();
    if (!entries) {
        App::Instance()->DisplayDatabaseError(false);
        return;
    }
    if (!*entries) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords to search."));
        return;
    }
    const QString text = edFind->text().trimmed();
    // The length is counted in Unicode code points after trimming. One emoji, two UTF-16 units,
    // still counts as 1 and is refused; "ab" passes.
    if (text.toUcs4().size() < 2) {
        Globals::ErrorMsg(QStringLiteral("You need to enter something more than that."));
        return;
    }
    // A search that fails leaves the results of the last one.
    if (!FillResults(text))
        return;
    // The focus moves to the first hit only when something was found; an empty result leaves an
    // empty list and shows no message.
    if (Listbox1->ListCount() > 0) {
        Listbox1->SetListIndex(0);
        Listbox1->setFocus();
    }
}

bool FindWindow::FillResults(const QString& text) {
    Database* db = App::ConnectedDatabase();
    // db is not checked here, because btnFind_Action calls this only after finding a connected
    // database.
    const FindOptions options{cbWhole->isChecked(), cbCase->isChecked()};
    std::optional<FoundHits> hits = EntrySearch(*db).FindWithoutTexts(text, options);
    if (!hits) {
        App::Instance()->DisplayDatabaseError(false);
        return false;
    }
    // One -1 per hit, so no row gets a picture.
    QList<int> noPicture;
    try {
        // Grown, not sized at once: a list sized at once that finds no
        // memory is not told so.
        for (qsizetype hit = 0; hit < hits->Size(); ++hit)
            noPicture.append(-1);
    } catch (...) {
        ListFailure::TellNoMemory();
        return false;
    }
    // No cell is kept: every column reads its hit, so the hits change with
    // the rows, or go back.
    std::swap(hits_, *hits);
    if (!Listbox1->ReplaceRows(QList<TextColumn>(), noPicture, {}, false)) {
        std::swap(hits_, *hits);
        ListFailure::TellNoMemory();
        return false;
    }
    return true;
}

// A search may find a quarter of a million entries: the list keeps no text
// of them, its cells come from the hits, and the field content is read again
// from the entry when its row is shown (the window is modal, so entries do
// not change meanwhile).
void FindWindow::ShowHitsInColumns() {
    // Every callback is wrapped in a range check, so a row outside hits_ shows an empty cell
    // instead of reading past the end.
    const auto fromHits = [this](Column column, std::function<QString(qsizetype hit)> text) {
        Listbox1->SetColumnText(
            column, [this, text](int row) { return row >= 0 && row < hits_.Size() ? text(row) : QString(); });
    };
    fromHits(CategoryColumn, [this](qsizetype hit) { return hits_.Category(hit); });
    fromHits(DescriptionColumn, [this](qsizetype hit) { return hits_.Description(hit); });
    fromHits(ContentColumn, [this](qsizetype hit) { return ContentText(int(hit)); });
    // Both IDs are shown as decimal text; btnGoTo_Action parses the EntryID cell back into a
    // number with SupMisc::ID.
    fromHits(CategoryIDColumn, [this](qsizetype hit) { return QString::number(hits_.CategoryID(hit)); });
    fromHits(EntryIDColumn, [this](qsizetype hit) { return QString::number(hits_.EntryID(hit)); });
    // A secured hit leaves this cell empty, so the column where its match lay is not told.
    fromHits(FoundInColumn, [this](qsizetype hit) {
        return hits_.Secured(hit) ? QString() : QString::number(int(hits_.Column(hit)));
    });
}

QString FindWindow::ContentText(int row) const {
    // A secured hit's text is never read from the database.
    if (hits_.Secured(row))
        return kProtected;
    Database* db = App::ConnectedDatabase();
    if (!db)
        return QString();
    // The text is read again each time the row is shown. A failed read shows an empty cell, and
    // line breaks are flattened by OneLine.
    return OneLine(EntrySearch(*db).HitText(hits_.At(row)).value_or(QString()));
}

void FindWindow::btnGoTo_Action() {
    const int row = Listbox1->ListIndex();
    Database* db = App::ConnectedDatabase();
    if (row < 0 || !db)
        return;
    // The entry ID is parsed back from the EntryIDColumn cell. If the cell does not parse, the
    // read is skipped and nothing opens.
    const std::optional<qint64> id = SupMisc::ID(Listbox1->Cell(row, EntryIDColumn));
    const std::optional<Entry> entry = id ? EntryStore(*db).Read(*id) : std::nullopt;
    // The database error flag is checked after the read, so a failed read shows the error instead
    // of an entry.
    if (db->Error()) {
        App::Instance()->DisplayDatabaseError(true);
        return;
    }
    // With no entry and no error, nothing opens.
    if (entry)
        DeletedViewWindow::ShowEntry(*entry);
}

void FindWindow::btnClose_Action() { close(); }

bool FindWindow::Listbox1_KeyDown(QKeyEvent* event) {
    // Escape goes on to the window, which closes, wherever the focus is.
    if (Listbox1->ListCount() == 0 || KeyPress::IsListKey(event) || event->key() == Qt::Key_Escape)
        return false;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btnGoTo_Action();
        return true;
    }
    // Any other key selects a row by typing, using the key's character.
    Listbox1->TypeSelect(KeyPress::KeyCharacter(event));
    // While the list has rows it takes every other key.
    return true;
}

// A ListIndex of -1 means no row is selected, which disables View.
void FindWindow::Listbox1_Change() { btnGoTo->setEnabled(Listbox1->ListIndex() >= 0); }

void FindWindow::Listbox1_DoubleClick() {
    // A double click on empty space leaves no selection and opens nothing.
    if (Listbox1->ListIndex() >= 0)
        btnGoTo_Action();
}

// Help opens through the main window.
void FindWindow::Canvas2_MouseDown() { MainWindow::Instance()->DoHelp(); }
