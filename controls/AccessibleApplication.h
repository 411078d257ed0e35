#pragma once

#include <QApplication>
#include <QPointer>

#include <deque>
#include <memory>

class QKeyEvent;

// The program's application object: Qt's own, but a key typed into a field
// that hides its text reaches accessibility clients without its character.
//
// Qt's bridge to the accessibility bus hands every key the program gets,
// with its text, keysym and key code, to the bus's registry, which passes it
// to every client listening for keys, and holds the key back until the
// registry answers (a client may keep it). Here each key from the window
// system is taken in `notify`, before any event filter (the bridge puts its
// own in front again whenever a client registers for events), and handed
// to the bridge as a key to this object: for a key that types a character
// while a field that hides its text has the keyboard, one that tells no
// character, key code or keysym (a screen reader hears that a key was
// typed, not which). Once the bridge lets it go, the real key goes to its
// window. Keys the bridge holds keep their order: a character typed while
// an earlier key that may move the keyboard (into such a field) is still
// held is told as no character too; characters typed into a field that
// shows its text move nothing. Without a bridge listening the key goes on
// at once, as Qt delivers it.
class AccessibleApplication : public QApplication {
public:
    AccessibleApplication(int& argc, char** argv);
    ~AccessibleApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

private:
    // A key the bridge holds, by the number its stand-in carries.
    struct HeldKey {
        int number;
        bool mayMove;  // the keyboard elsewhere: see HandToBridge
        QPointer<QObject> receiver;
        std::unique_ptr<QKeyEvent> key;
    };

    // Hands a key from the window system to the bridge through its
    // stand-in; true when the bridge keeps it for now.
    bool HandToBridge(QObject* receiver, QKeyEvent* key);
    // The bridge let go of the stand-in numbered `number`: its key goes on.
    void Release(int number);

    std::deque<HeldKey> held_;
    int lastNumber_ = 0;
    // The stand-in came straight back: nothing held it.
    bool cameStraight_ = false;
};
