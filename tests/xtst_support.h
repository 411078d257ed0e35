#pragma once

// What the tests that type into another application need on a real X
// server: a window manager, a second process with a focused text area that
// reports what it receives (the "other application"), keyboard layouts, and
// a real mouse click. Included by the xtst_*.cpp programs only.

#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace xtst {

inline Display* TestDisplay() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// Runs a program to its end; true when it exited with 0.
inline bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Sets the keyboard layouts (e.g. "us,ru", or "us(intl)" for a variant) and
// locks the group given.
inline bool SetLayout(const QString& layouts, int group) {
    QStringList arguments{QStringLiteral("-layout"), layouts.section(QLatin1Char('('), 0, 0)};
    if (layouts.contains(QLatin1Char('(')))
        arguments << QStringLiteral("-variant") << layouts.section(QLatin1Char('('), 1).chopped(1);
    if (!Run(QStringLiteral("setxkbmap"), arguments))
        return false;
    Display* display = TestDisplay();
    XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group));
    XSync(display, False);
    // This process's own windows read the new map before anything is typed;
    // a recorder reads it when it is next cleared.
    QGuiApplication::sync();
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    return state.group == group;
}

// One row per keyboard layout tried and text, with the columns "layouts"
// (QString), "group" (int) and "text" (QString): layouts with dead keys,
// AltGr levels and a second group, each in the group the user types in.
inline void AddLayoutRows(const QStringList& texts) {
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("text");
    const QList<QPair<QString, int>> layouts = {{QStringLiteral("us"), 0},
                                                {QStringLiteral("de"), 0},
                                                {QStringLiteral("fr"), 0},
                                                {QStringLiteral("us(intl)"), 0},
                                                {QStringLiteral("us,ru"), 1}};
    for (const auto& [layout, group] : layouts)
        for (const QString& text : texts)
            QTest::addRow("%s/%d: %s", qPrintable(layout), group, qPrintable(text)) << layout << group << text;
}

inline void Click(const QPoint& global) {
    Display* display = TestDisplay();
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
    XSync(display, False);
    QTest::qWait(50);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    QTest::qWait(30);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

// Returns once the window manager has handled everything the X server gave it
// before the call (false after `limitMs` without an answer): it answers a
// frame-extents request for a window it does not manage in order with its
// other events. It answers every request in the end, also one sent while it
// was starting or one whose wait ran out: each call asks about a window of
// its own, so that such a late answer is not taken for the answer to this
// call (a wait that ends early lets the test act before the window manager
// has, e.g. let go of Alt before it has grabbed the keyboard for Alt+Tab).
inline bool WaitForWindowManager(int limitMs = 10000) {
    static Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, probe, PropertyChangeMask);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    bool answered = false;
    while (!answered) {
        while (!answered && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            answered =
                event.type == PropertyNotify && event.xproperty.window == probe && event.xproperty.atom == extents;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now()).count();
        if (answered || left <= 0)
            break;
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        poll(&readable, 1, static_cast<int>(left));
    }
    // An unanswered probe stays: the window manager may still write to it.
    if (answered) {
        XDestroyWindow(display, probe);
        XFlush(display);
    }
    return answered;
}

// Presses or releases the first key bound to a modifier (ShiftMapIndex …).
inline void ModifierKey(int index, bool down) {
    Display* display = TestDisplay();
    XModifierKeymap* map = XGetModifierMapping(display);
    const KeyCode code = map->modifiermap[index * map->max_keypermod];
    XFreeModifiermap(map);
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XSync(display, False);
}

inline void LockCaps(bool on) {
    XkbLockModifiers(TestDisplay(), XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(TestDisplay(), False);
}

// The window that has the X input focus.
inline Window FocusedWindow() {
    Window window = None;
    int revertTo = 0;
    XGetInputFocus(TestDisplay(), &window, &revertTo);
    return window;
}

// A window property of the root window holding windows (_NET_ACTIVE_WINDOW,
// _NET_CLIENT_LIST_STACKING: bottom to top).
inline QList<Window> RootWindows(const char* property) {
    Display* display = TestDisplay();
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    QList<Window> windows;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, property, False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &items, &after, &data) == Success &&
        data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < items; ++i)
            windows << static_cast<Window>(values[i]);
    }
    if (data)
        XFree(data);
    return windows;
}

// openbox on the test's display, in a home of its own.
class WindowManager {
public:
    bool Start(QString* why) {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            *why = QStringLiteral("openbox is not installed (scripts/install-deps.sh installs it)");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/.config"));
        process_.setProcessEnvironment(env);
        process_.start(openbox, {QStringLiteral("--sm-disable")});
        if (!process_.waitForStarted(10000)) {
            *why = QStringLiteral("openbox did not start");
            return false;
        }
        Display* display = TestDisplay();
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        for (int i = 0; i < 300; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data);
            if (data)
                XFree(data);
            if (items > 0)
                break;
            QTest::qWait(100);
        }
        // It names itself before its start-up is over, and what reaches it
        // meanwhile may go unanswered: ready once it answers.
        for (int attempt = 0; attempt < 30; ++attempt)
            if (WaitForWindowManager(1000))
                return true;
        *why = QStringLiteral("openbox did not take over the display");
        return false;
    }

    ~WindowManager() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000))
                process_.kill();
            process_.waitForFinished(3000);
        }
    }

private:
    QTemporaryDir home_;
    QProcess process_;
};

// The other application: a separate process whose text area reports every
// change of its text and of its activation on standard output.
class Recorder {
public:
    // A second recorder (a bystander) needs a place of its own on the screen.
    // `kind` is the test program's argument that makes it a recorder (a
    // program may have more than one kind of recorder).
    bool Start(QString* why, const QPoint& topLeft = QPoint(80, 720),
               const QString& kind = QStringLiteral("--recorder")) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { Read(); });
        process_.start(QCoreApplication::applicationFilePath(),
                       {kind, QString::number(topLeft.x()), QString::number(topLeft.y())});
        if (!process_.waitForStarted(10000)) {
            *why = QStringLiteral("the recorder did not start");
            return false;
        }
        // A loaded machine (or a sanitizer build) can take many seconds to
        // show a window; waiting longer costs nothing when it comes at once.
        for (int i = 0; i < 600 && center_.isNull(); ++i)
            QTest::qWait(50);
        if (center_.isNull()) {
            *why = QStringLiteral("the recorder window did not appear");
            return false;
        }
        return true;
    }

    ~Recorder() {
        if (process_.state() != QProcess::NotRunning) {
            process_.write("quit\n");
            if (!process_.waitForFinished(3000))
                process_.kill();
            process_.waitForFinished(3000);
        }
    }

    // Clicks into the text area and waits until its window has the keyboard.
    bool Focus() {
        for (int attempt = 0; attempt < 3 && !active_; ++attempt) {
            Click(center_);
            for (int i = 0; i < 40 && !active_; ++i)
                QTest::qWait(50);
        }
        return active_;
    }

    // Empties the text area; returns once the recorder has done it.
    void Clear() { Ask("clear\n", &cleared_); }

    // Returns once the recorder has read and reported every key the X
    // server had sent it before this call: text_ is then all it will hold
    // of what was typed so far.
    void Settle() { Ask("settle\n", &settled_); }

    // Waits until the text is the one expected or stops changing for a while.
    QString WaitForText(const QString& expected, int quietMs = 1500) {
        int quiet = 0;
        QString last = text_;
        while (text_ != expected && quiet < quietMs) {
            QTest::qWait(50);
            quiet = text_ == last ? quiet + 50 : 0;
            last = text_;
        }
        return text_;
    }

    bool Active() const { return active_; }
    QString Text() const { return text_; }
    QPoint Center() const { return center_; }
    // The recorder's top-level X window.
    Window WindowId() const { return window_; }
    // Asks the recorder to quit, which closes its window; returns at once.
    void Quit() {
        process_.write("quit\n");
        process_.waitForBytesWritten(5000);
    }

private:
    // Sends a command and waits for the recorder's answer to set `done`.
    void Ask(const char* command, bool* done) {
        *done = false;
        process_.write(command);
        process_.waitForBytesWritten(5000);
        for (int i = 0; i < 250 && !*done; ++i)
            QTest::qWait(20);
    }

    void Read() {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.value(0) == QLatin1String("text"))
                text_ = QString::fromUtf8(QByteArray::fromHex(parts.value(1).toLatin1()));
            else if (parts.value(0) == QLatin1String("active"))
                active_ = parts.value(1) == QLatin1String("1");
            else if (parts.value(0) == QLatin1String("cleared"))
                cleared_ = true;
            else if (parts.value(0) == QLatin1String("settled"))
                settled_ = true;
            else if (parts.value(0) == QLatin1String("center"))
                center_ = QPoint(parts.value(1).toInt(), parts.value(2).toInt());
            else if (parts.value(0) == QLatin1String("window"))
                window_ = static_cast<Window>(parts.value(1).toULongLong());
        }
    }

    QProcess process_;
    QString text_;
    bool active_ = false;
    bool cleared_ = false;
    bool settled_ = false;
    QPoint center_;
    Window window_ = None;
};

// The recorder's own program (the test binary started with --recorder).
inline int RecorderMain(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("Recorder"));
    edit.setTabChangesFocus(false);
    edit.setGeometry(argc > 3 ? std::atoi(argv[2]) : 80, argc > 3 ? std::atoi(argv[3]) : 720, 520, 200);
    auto say = [](const std::string& line) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    };
    QObject::connect(&edit, &QPlainTextEdit::textChanged,
                     [&] { say("text " + edit.toPlainText().toUtf8().toHex().toStdString()); });
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged,
                     [&](QWindow* window) { say(window ? "active 1" : "active 0"); });
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string command;
        if (!std::getline(std::cin, command) || command == "quit")
            QCoreApplication::quit();
        else if (command == "clear") {
            // A keyboard-map change made before this request (a new layout)
            // is read now, so the keys typed next are read with it.
            QGuiApplication::sync();
            edit.clear();
            say("cleared");
        } else if (command == "settle") {
            // The keys the server sent before the request are read with its
            // answer, and handled here.
            QGuiApplication::sync();
            QCoreApplication::processEvents();
            say("settled");
        }
    });
    edit.show();
    if (!QTest::qWaitForWindowExposed(&edit))
        return 1;
    say("window " + std::to_string(edit.winId()));
    const QPoint center = edit.mapToGlobal(edit.rect().center());
    say("center " + std::to_string(center.x()) + " " + std::to_string(center.y()));
    return QApplication::exec();
}

}  // namespace xtst
