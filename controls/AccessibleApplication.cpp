#include "controls/AccessibleApplication.h"

#include "controls/HiddenTextAccessibility.h"

#include <QInputMethodQueryEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

// The stand-ins' numbers run through what a key's count holds (15 bits).
constexpr int kLastNumber = 0x7fff;

// What the bridge is handed in place of a key: a copy, as spontaneous as the
// key from the window system (the bridge takes no other), with its number in
// the count, which the bridge keeps with the key it holds and tells no
// client. One that tells no character has no text, key code or keysym; the
// bridge then hands on that a key went down or up, with the modifiers held
// (kept as they are: Qt takes the keyboard's modifiers from every key
// event it delivers).
class KeyStandIn : public QKeyEvent {
public:
    KeyStandIn(const QKeyEvent& key, int number, bool tellsNoCharacter) : QKeyEvent(key) {
        m_count = static_cast<quint16>(number);
        if (!tellsNoCharacter)
            return;
        m_text.clear();
        m_key = Qt::Key_unknown;
        m_scanCode = 0;
        m_virtualKey = 0;
    }
};

// A key that types a character; Tab, Return, Backspace, Escape and the
// control characters of Ctrl say nothing of a field's text.
bool TypesCharacter(const QKeyEvent& key) {
    const QString text = key.text();
    return std::any_of(text.cbegin(), text.cend(), [](QChar character) { return character.isPrint(); });
}

// Whether the key, going to `focus`, may take the keyboard elsewhere: all
// but a character typed without Ctrl, Alt or Meta into a field that takes
// text (a release too: Space lets go of a button).
bool MayMoveKeyboard(const QKeyEvent& key, QObject* focus) {
    if (!TypesCharacter(key) || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return true;
    if (!focus)
        return true;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return !query.value(Qt::ImEnabled).toBool();
}

bool IsKey(const QEvent* event) { return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease; }

}  // namespace

AccessibleApplication::AccessibleApplication(int& argc, char** argv) : QApplication(argc, argv) {}

AccessibleApplication::~AccessibleApplication() = default;

bool AccessibleApplication::notify(QObject* receiver, QEvent* event) {
    // Keys from the window system go to a window first; that is where the
    // bridge, an event filter of the application, takes them.
    if (IsKey(event) && event->spontaneous() && receiver && receiver->isWindowType() &&
        HandToBridge(receiver, static_cast<QKeyEvent*>(event)))
        return true;
    return QApplication::notify(receiver, event);
}

bool AccessibleApplication::HandToBridge(QObject* receiver, QKeyEvent* key) {
    lastNumber_ = lastNumber_ % kLastNumber + 1;
    const int number = lastNumber_;
    QObject* focus = QGuiApplication::focusObject();
    // Where the key lands is known only once the keys held before it have
    // gone on: while one of them may move the keyboard, the key may land in
    // a field that hides its text.
    const bool unsure = std::any_of(held_.cbegin(), held_.cend(), [](const HeldKey& held) { return held.mayMove; });
    const bool tellsNoCharacter = TypesCharacter(*key) && (unsure || HiddenTextAccessibility::Hides(focus));
    KeyStandIn standIn(*key, number, tellsNoCharacter);
    cameStraight_ = false;
    QApplication::notify(this, &standIn);
    if (cameStraight_)
        return false;
    held_.push_back({number, MayMoveKeyboard(*key, focus), receiver, std::unique_ptr<QKeyEvent>(key->clone())});
    return true;
}

bool AccessibleApplication::event(QEvent* event) {
    if (!IsKey(event))
        return QApplication::event(event);
    const int number = static_cast<QKeyEvent*>(event)->count();
    if (event->spontaneous())
        cameStraight_ = cameStraight_ || number == lastNumber_;
    else
        Release(number);
    return true;
}

void AccessibleApplication::Release(int number) {
    const auto found =
        std::find_if(held_.begin(), held_.end(), [number](const HeldKey& held) { return held.number == number; });
    if (found == held_.end())
        return;
    // The bridge lets go of keys in the order it took them: the ones held
    // before this one were kept by a client and go nowhere.
    const HeldKey released = std::move(*found);
    held_.erase(held_.begin(), found + 1);
    if (released.receiver)
        QCoreApplication::sendEvent(released.receiver, released.key.get());
}
