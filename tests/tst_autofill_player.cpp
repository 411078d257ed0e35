// The command player: which keystrokes a script gives, token by token, and
// when a run refuses to start or stops with nothing more sent.

#include "autofill/CommandPlayer.h"
#include "core/Globals.h"
#include "data/Entry.h"
#include "keystrokes/KeyboardState.h"
#include "keystrokes/RecordingKeySynth.h"

#include <QTest>

namespace {

// The four release events the player sends before it types any field value. A value with nothing
// to type, or a missing field, still sends them.
const QStringList kRelease = {QStringLiteral("up 56"), QStringLiteral("up 58"), QStringLiteral("up 55"),
                              QStringLiteral("up 59")};

// Builds an entry whose FieldName and FieldValue are newline-separated lists that pair up by
// position. For example, the second name, Password, goes with the second value, p£±#a. The names
// include "username" after "Username" and a "File" field whose value differs from the File column.
// This lets the rows tell these lookups apart.
Entry Sample() {
    Entry entry;
    entry.FieldName = QStringLiteral("Username\nPassword\nURL\nFile\nEmpty\nusername\nTabbed");
    entry.FieldValue = QStringLiteral("Ab#1\np\u00a3\u00b1#a\nwww.x\nfield-file\n\nsecond\na\tb");
    entry.File = QStringLiteral("/f");
    entry.Notes = QStringLiteral("n\nm");
    return entry;
}

// Expects one "char" event per code point, because toUcs4 counts a character outside the BMP once.
// With shift set, each event gets the suffix " shift", so "Ab" gives "char A shift" and "char b
// shift".
QStringList Chars(const QString& text, bool shift = false) {
    QStringList events;
    for (char32_t character : text.toUcs4())
        events << QStringLiteral("char ") + QString::fromUcs4(&character, 1) +
                      (shift ? QStringLiteral(" shift") : QString());
    return events;
}

}  // namespace

// A data-driven Qt test: QtTest runs each slot once per row that its _data slot adds, and it calls
// init and cleanup around every row.
class TestAutofillPlayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void tokens_data();
    void tokens();
    void keystrokes_data();
    void keystrokes();
    void refusesBeforeTheFirstKey_data();
    void refusesBeforeTheFirstKey();
    void stopsWithNothingMoreSent_data();
    void stopsWithNothingMoreSent();
};

// Fixing the keyboard state keeps Caps Lock from the real keyboard out of the results. Clearing
// AbortParsing means every row starts a run that has not been aborted.
void TestAutofillPlayer::init() {
    KeyboardState::SetFixed(KeyboardState::Fixed{});
    Globals::AbortParsing = false;
}

// Removes the fixed state so that code outside this test reads the real keyboard again.
void TestAutofillPlayer::cleanup() { KeyboardState::SetFixed(std::nullopt); }

// Tabs separate tokens, and empty pieces are dropped. Spaces inside a piece are kept, as " <B> "
// shows.
void TestAutofillPlayer::tokens_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("only tabs") << QStringLiteral("\t\t\t") << QStringList();
    QTest::newRow("editor form") << QStringLiteral("\t<A>\tTAB")
                                 << QStringList{QStringLiteral("<A>"), QStringLiteral("TAB")};
    QTest::newRow("default form, doubled and trailing tabs")
        << QStringLiteral("<A>\t\tTAB\t <B> \t")
        << QStringList{QStringLiteral("<A>"), QStringLiteral("TAB"), QStringLiteral(" <B> ")};
}

void TestAutofillPlayer::tokens() {
    QFETCH(QString, script);
    QFETCH(QStringList, tokens);
    QCOMPARE(CommandPlayer::Tokens(script), tokens);
}

void TestAutofillPlayer::keystrokes_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("abortAtPause");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("dontClose");

    // TAB plays as "key 48" and ENTER as "key 36". The empty pieces around them add no event.
    QTest::newRow("empty pieces play nothing")
        << QStringLiteral("\tTAB\t\tENTER\t") << false
        << QStringList{QStringLiteral("key 48"), QStringLiteral("key 36")} << false;
    QTest::newRow("keywords ignore case")
        << QStringLiteral("tab\tEnter\tsPaCe") << false
        << QStringList{QStringLiteral("key 48"), QStringLiteral("key 36"), QStringLiteral("key 49")} << false;
    // The leading space stops the token from matching the keyword, so all four characters, the
    // space included, are typed.
    QTest::newRow("a keyword with a space is text")
        << QStringLiteral("\t TAB") << false << Chars(QStringLiteral(" TAB")) << false;
    QTest::newRow("field: released modifiers, then Shift only for the shift set")
        << QStringLiteral("\t<USERNAME>") << false
        << kRelease + QStringList{QStringLiteral("char A shift"), QStringLiteral("char b"), QStringLiteral("char #"),
                                  QStringLiteral("char 1")}
        << false;
    QTest::newRow("pound and plus-minus are shifted")
        << QStringLiteral("\t<password>") << false
        << kRelease + QStringList{QStringLiteral("char p"), QStringLiteral("char \u00a3 shift"),
                                  QStringLiteral("char \u00b1 shift"), QStringLiteral("char #"),
                                  QStringLiteral("char a")}
        << false;
    // The File column gives "/f". The field named File, whose value is "field-file", is not used.
    QTest::newRow("<File> is the file column, not the field")
        << QStringLiteral("<File>") << false << kRelease + Chars(QStringLiteral("/f")) << false;
    QTest::newRow("<notes> keeps its line ends")
        << QStringLiteral("<notes>") << false << kRelease + Chars(QStringLiteral("n\nm")) << false;
    // The release events are still sent even though no field has this name.
    QTest::newRow("missing field types nothing") << QStringLiteral("<Nope>") << false << kRelease << false;
    QTest::newRow("empty field types nothing") << QStringLiteral("<Empty>") << false << kRelease << false;
    // Field lookup ignores case and takes the first match. The value comes from "Username", not
    // the later "username" whose value is "second".
    QTest::newRow("first of two same-named fields")
        << QStringLiteral("<username>") << false
        << kRelease + QStringList{QStringLiteral("char A shift"), QStringLiteral("char b"), QStringLiteral("char #"),
                                  QStringLiteral("char 1")}
        << false;
    QTest::newRow("a tab inside a value is typed")
        << QStringLiteral("<Tabbed>") << false << kRelease + Chars(QStringLiteral("a\tb")) << false;
    // Unlike the "A" from a field value, the capitals and "!" in literal text carry no shift
    // suffix.
    QTest::newRow("literal text never shifted")
        << QStringLiteral("Hello World!") << false << Chars(QStringLiteral("Hello World!")) << false;
    // "<", "<abc" and "abc>" are not whole bracket tokens, so each is typed as it stands. The
    // separating tabs vanish, which gives "<<abcabc>".
    QTest::newRow("half brackets are text")
        << QStringLiteral("<\t<abc\tabc>") << false << Chars(QStringLiteral("<<abcabc>")) << false;
    // Each field token sends its own release block, even <Empty>, so a second block falls between
    // the TAB key and the ENTER key.
    QTest::newRow("default script") << QStringLiteral("<URL>\tTAB\t<Empty>\tENTER") << false
                                    << kRelease + Chars(QStringLiteral("www.x")) +
                                           QStringList{QStringLiteral("key 48")} + kRelease +
                                           QStringList{QStringLiteral("key 36")}
                                    << false;
    QTest::newRow("pause, continue") << QStringLiteral("\ta\tPAUSE\tb") << false
                                     << QStringList{QStringLiteral("char a"), QStringLiteral("pause"),
                                                    QStringLiteral("char b")}
                                     << false;
    // The pause callback sets AbortParsing, so the run stops right after the pause. The DONTCLOSE
    // token is never read, and DontClose stays false.
    QTest::newRow("pause, abort: nothing after it, not even DONTCLOSE")
        << QStringLiteral("\ta\tPAUSE\tb\tDONTCLOSE") << true
        << QStringList{QStringLiteral("char a"), QStringLiteral("pause")} << false;
    QTest::newRow("pause last") << QStringLiteral("a\tPAUSE") << true
                                << QStringList{QStringLiteral("char a"), QStringLiteral("pause")} << false;
    // DONTCLOSE is read before the aborting pause, so the flag survives the abort even though no
    // key is sent.
    QTest::newRow("DONTCLOSE before an abort counts")
        << QStringLiteral("DONTCLOSE\tPAUSE\tb") << true << QStringList{QStringLiteral("pause")} << true;
    // EXPAND is matched whatever its case. It calls the second callback, which logs "expand"
    // before the next character is typed.
    QTest::newRow("expand") << QStringLiteral("eXpand\tx") << false
                            << QStringList{QStringLiteral("expand"), QStringLiteral("char x")} << false;
}

// RecordingKeySynth appends every sent event to log. The callbacks are passed in the order pause,
// expand, then a third that only counts turns.
void TestAutofillPlayer::keystrokes() {
    QFETCH(QString, script);
    QFETCH(bool, abortAtPause);
    QFETCH(QStringList, events);
    QFETCH(bool, dontClose);

    QStringList log;
    RecordingKeySynth keys(&log);
    int turns = 0;
    CommandPlayer player(keys, {[&] {
                                    log << QStringLiteral("pause");
                                    Globals::AbortParsing = abortAtPause;
                                },
                                [&] { log << QStringLiteral("expand"); }, [&] { ++turns; }});
    player.SetEntry(Sample());
    player.Play(script);
    QCOMPARE(log, events);
    QCOMPARE(player.DontClose(), dontClose);
    // Clears the flag a pause may have set, so an aborting row does not leave it on.
    Globals::AbortParsing = false;
}

// Caps Lock, a character nothing can type (even one far behind a pause) and
// a target that has lost the keyboard all stop the run before any key,
// modifier releases included.
void TestAutofillPlayer::refusesBeforeTheFirstKey_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("capsLock");
    QTest::addColumn<QString>("untypable");
    QTest::addColumn<bool>("targetLost");
    QTest::addColumn<QString>("reason");
    // The Password value, which holds ±, is typed only after the PAUSE. This is how the rows show
    // that the whole script is checked before anything is sent.
    const QString pausing = QStringLiteral("<Username>\tTAB\tPAUSE\t<Password>");
    QTest::newRow("Caps Lock on") << pausing << true << QString() << false << KeySynth::CapsLockText();
    QTest::newRow("a field after the pause holds an untypable character")
        << pausing << false << QStringLiteral("\u00b1") << false << CommandPlayer::UntypableText(U'\u00b1');
    // The refusal names the character. Here it is the Ω at the end of a literal token that follows
    // ENTER.
    QTest::newRow("literal text holds one")
        << QStringLiteral("<Username>\tENTER\tx\u03a9") << false << QStringLiteral("\u03a9") << false
        << CommandPlayer::UntypableText(U'\u03a9');
    QTest::newRow("the target lost the keyboard before the first key")
        << pausing << false << QString() << true << KeySynth::FocusMovedText();
}

// An empty QString from the target check means no refusal. Rows without an untypable character
// pass an empty string to CannotType.
void TestAutofillPlayer::refusesBeforeTheFirstKey() {
    QFETCH(QString, script);
    QFETCH(bool, capsLock);
    QFETCH(QString, untypable);
    QFETCH(bool, targetLost);
    QFETCH(QString, reason);
    // The first member of Fixed carries the Caps Lock state for this row.
    KeyboardState::SetFixed(KeyboardState::Fixed{capsLock, false});
    QStringList log;
    RecordingKeySynth keys(&log);
    keys.CannotType(untypable);
    keys.CheckTargetWith([targetLost] { return targetLost ? KeySynth::FocusMovedText() : QString(); });
    bool paused = false;
    // Only a pause callback is given, so reaching a pause would show as paused being true.
    CommandPlayer player(keys, {[&] { paused = true; }, {}, {}});
    player.SetEntry(Sample());
    player.Play(script);
    // On failure, this prints the unexpected events joined by commas.
    QVERIFY2(log.isEmpty(), qPrintable(log.join(u',')));
    QVERIFY(!paused);
    QCOMPARE(player.StopReason(), reason);
}

// A refusal in the middle of a run (the back end's check before each key,
// the player's after a pause) stops the run at once: no later key, no later
// token, no second pause.
void TestAutofillPlayer::stopsWithNothingMoreSent_data() {
    QTest::addColumn<int>("lostAtCheck");  // the back end refuses from this check on (0: never)
    QTest::addColumn<bool>("lostAtPause");
    QTest::addColumn<bool>("capsAtPause");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("reason");
    // The events for <Username> and TAB, which every row that stops at the pause must show in
    // full.
    const QStringList username =
        kRelease + QStringList{QStringLiteral("char A shift"), QStringLiteral("char b"), QStringLiteral("char #"),
                               QStringLiteral("char 1"), QStringLiteral("key 48")};
    // Checks: one before the first key, one per modifier release, one per key.
    QTest::newRow("lost in the middle of a value")
        << 8 << false << false << kRelease + QStringList{QStringLiteral("char A shift"), QStringLiteral("char b")}
        << KeySynth::TargetGoneText();
    // The pause makes the check report FocusMovedText. The player's check after the pause stops
    // the run before the releases for <Password>.
    QTest::newRow("lost during the pause") << 0 << true << false << username << KeySynth::FocusMovedText();
    // The pause callback fixes Caps Lock on, and the player's check after the pause sees it before
    // the next key.
    QTest::newRow("Caps Lock turned on during the pause") << 0 << false << true << username << KeySynth::CapsLockText();
}

void TestAutofillPlayer::stopsWithNothingMoreSent() {
    QFETCH(int, lostAtCheck);
    QFETCH(bool, lostAtPause);
    QFETCH(bool, capsAtPause);
    QFETCH(QStringList, events);
    QFETCH(QString, reason);
    QStringList log;
    RecordingKeySynth keys(&log);
    int checks = 0;
    bool lost = false;
    // Counts every check made. From check lostAtCheck on, it refuses with TargetGoneText; before
    // that, it reports a focus move only once the pause has set lost.
    keys.CheckTargetWith([&]() -> QString {
        ++checks;
        if (lostAtCheck > 0 && checks >= lostAtCheck)
            return KeySynth::TargetGoneText();
        return lost ? KeySynth::FocusMovedText() : QString();
    });
    int pauses = 0;
    CommandPlayer player(keys, {[&] {
                                    ++pauses;
                                    lost = lostAtPause;
                                    KeyboardState::SetFixed(KeyboardState::Fixed{capsAtPause, false});
                                },
                                {},
                                {}});
    player.SetEntry(Sample());
    player.Play(QStringLiteral("<Username>\tTAB\tPAUSE\t<Password>\tPAUSE\tENTER"));
    QCOMPARE(log, events);
    QCOMPARE(player.StopReason(), reason);
    // A refusal in the middle of a value ends the run before the first PAUSE. Otherwise that pause
    // runs once, and the refusal right after it means the second PAUSE is never reached.
    QCOMPARE(pauses, lostAtCheck > 0 ? 0 : 1);
    // These stops set no abort flag, so AbortParsing stays false after a refusal.
    QVERIFY(!Globals::AbortParsing);
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestAutofillPlayer)
#include "tst_autofill_player.moc"
