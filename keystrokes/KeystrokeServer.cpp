#include "keystrokes/KeystrokeServer.h"

#include "platform/MemoryLock.h"
#include "platform/ProcessHardening.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// A key refused by the server (a key code the map lost meanwhile) is not a
// reason to end the run's keystrokes; the run sees what arrived.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The connection to the server is gone: the run sees the socket close.
int LeaveAtOnce(Display*) { _exit(1); }

// Memory the server's grab may wait on must never wait for the disk, and the
// keys of a password pass through it: every page this process uses stays in
// memory once touched. The system refuses when the user's limit on locked
// memory is below what the process maps (it maps all the program's
// libraries); the process then locks, within that limit, what its grabs
// and the keys go through once it is set up and has answered: its stack
// (where requests are received), heap and data, and the code of the
// program, Xlib, XCB, XTest and the C library, and of the dynamic loader
// that binds a function on its first call. Not under a sanitizer, whose
// reserved shadow memory cannot be locked.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLockMemory = false;
#else
constexpr bool kLockMemory = true;
#endif

constexpr std::size_t kRequestHeader = offsetof(KeyRequest, steps);

// The next whole request, false when the run closed the socket (or sent
// something that is not a request).
bool Receive(int socket, KeyRequest* request) {
    for (;;) {
        const ssize_t size = recv(socket, request, sizeof *request, 0);
        if (size < 0 && errno == EINTR)
            continue;
        if (size < static_cast<ssize_t>(kRequestHeader) || request->count > KeyRequest::kMaxSteps)
            return false;
        return static_cast<std::size_t>(size) == kRequestHeader + request->count * sizeof(KeyStep);
    }
}

bool Answer(int socket, const KeyReply& reply) {
    for (;;) {
        const ssize_t size = send(socket, &reply, sizeof reply, MSG_NOSIGNAL);
        if (size < 0 && errno == EINTR)
            continue;
        return size == static_cast<ssize_t>(sizeof reply);
    }
}

}  // namespace

KeystrokeServer::KeystrokeServer(Display* display) : display_(display) {}

int KeystrokeServer::Serve(int socket) {
    // Started by hand with the mode argument: nothing to serve.
    int type = 0;
    socklen_t size = sizeof type;
    if (getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_SEQPACKET)
        return 2;
    // The keys of a password pass through here.
    ProcessHardening::Apply();
    const bool lockedAll = kLockMemory && MemoryLock::LockAll();
    XSetIOErrorHandler(LeaveAtOnce);
    XSetErrorHandler(IgnoreError);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    KeystrokeServer server(display);
    // On the stack, which is locked with the pages set-up has touched.
    KeyRequest request;
    if (!server.Open() || !Answer(socket, server.Look()))
        return 1;
    // What the limit leaves out is said in every answer from now on: the
    // program tells the user.
    if (kLockMemory && !lockedAll)
        server.memoryUnlocked_ =
            !MemoryLock::LockWorkingSet({"libX11.so", "libxcb.so", "libXtst.so", "libXext.so", "libc.so", "ld-linux"});
    while (Receive(socket, &request)) {
        KeyReply reply;
        switch (request.kind) {
        case KeyRequest::Kind::Look:
            reply = server.Look();
            break;
        case KeyRequest::Kind::Send:
            reply = server.Send(request);
            break;
        case KeyRequest::Kind::Lend:
            reply = server.Lend(request);
            break;
        case KeyRequest::Kind::GiveBack:
            server.GiveBack();
            reply = server.Look();
            break;
        }
        explicit_bzero(request.steps, request.count * sizeof(KeyStep));
        if (!Answer(socket, reply))
            break;
    }
    // The run ended without giving its key codes back (the program was
    // killed), or has given them back already.
    server.GiveBack();
    XCloseDisplay(display);
    return 0;
}

bool KeystrokeServer::Open() {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor))
        return false;
    int opcode = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(display_, &opcode, &xkbEventType_, &errorBase, &xkbMajor, &xkbMinor))
        return false;
    // Every later change of group, modifiers or Caps Lock, and of the
    // keyboard map, comes as an event, read at each answer without another
    // question to the server.
    constexpr unsigned kEvents = XkbStateNotifyMask | XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
    XkbSelectEvents(display_, XkbUseCoreKbd, kEvents, kEvents);
    XkbStateRec keyboard{};
    if (XkbGetState(display_, XkbUseCoreKbd, &keyboard) != Success)
        return false;
    ReadKeyboardEvents();
    now_ = KeyboardNow{keyboard.group, keyboard.locked_group, keyboard.mods, keyboard.locked_mods};
    return true;
}

// Takes in the keyboard's events that have come, asking the server nothing.
// Right after an answer from the server, every event sent before that
// answer is in: the state is the server's at that moment. A map loaded by
// setxkbmap or an input method comes as XKB's new-keyboard or map event, or
// as the core protocol's mapping event; any of them counts as a change.
void KeystrokeServer::ReadKeyboardEvents() {
    while (XEventsQueued(display_, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify) {
            ++now_.mapChanges;
            continue;
        }
        if (event.type != xkbEventType_)
            continue;
        const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
        if (xkb->any.xkb_type == XkbNewKeyboardNotify || xkb->any.xkb_type == XkbMapNotify) {
            ++now_.mapChanges;
            continue;
        }
        if (xkb->any.xkb_type != XkbStateNotify)
            continue;
        now_.group = xkb->state.group;
        now_.lockedGroup = xkb->state.locked_group;
        now_.mods = xkb->state.mods;
        now_.lockedMods = xkb->state.locked_mods;
    }
}

KeyReply KeystrokeServer::Look() {
    KeyReply reply;
    int revertTo = 0;
    XGetInputFocus(display_, &reply.focus, &revertTo);
    ReadKeyboardEvents();
    reply.now = now_;
    reply.memoryUnlocked = memoryUnlocked_;
    return reply;
}

// The server serves this process alone from the focus question to the
// key's last event, so nothing can move the focus in between; and that is
// all it waits for. The key was worked out before, for the keyboard the
// last answer showed: when it changed meanwhile (its state events came with
// this answer), nothing is sent and the run works the key out again.
KeyReply KeystrokeServer::Send(const KeyRequest& request) {
    XGrabServer(display_);
    KeyReply reply = Look();
    reply.sent = reply.focus == request.focus && reply.now == request.basis;
    if (reply.sent)
        Queue(request);
    XUngrabServer(display_);
    // The run changes the keyboard map on a connection of its own (a spare
    // key code given another character, or cleared at the end): the server
    // must have taken this key's events before the answer lets it go on.
    // The grab is over, so this wait holds up no one.
    if (reply.sent)
        XSync(display_, False);
    else
        XFlush(display_);
    return reply;
}

// Puts the key's events in the output buffer; no answer is awaited.
void KeystrokeServer::Queue(const KeyRequest& request) {
    for (unsigned i = 0; i < request.count; ++i) {
        const KeyStep& step = request.steps[i];
        switch (step.kind) {
        case KeyStep::Kind::Down:
        case KeyStep::Kind::Up:
            XTestFakeKeyEvent(display_, step.value, step.kind == KeyStep::Kind::Down ? True : False, CurrentTime);
            break;
        case KeyStep::Kind::LockGroup:
            XkbLockGroup(display_, XkbUseCoreKbd, step.value);
            break;
        case KeyStep::Kind::Lend:
            break;  // lent by a request of its own, never under the grab
        }
    }
}

// Recorded before the map changes: killed in between, the run gives the key
// code back itself (it keeps the same list).
KeyReply KeystrokeServer::Lend(const KeyRequest& request) {
    for (unsigned i = 0; i < request.count; ++i) {
        const KeyStep& step = request.steps[i];
        if (step.kind != KeyStep::Kind::Lend || step.value < 8 || step.value > 255)
            continue;
        const LentKey key(static_cast<KeyCode>(step.value), step.sym);
        std::erase_if(lent_, [&key](const LentKey& other) { return other.Code() == key.Code(); });
        lent_.push_back(key);
        key.Lend(display_);
    }
    // The answer shows the map's change to the run, which reads it again.
    XSync(display_, False);
    return Look();
}

void KeystrokeServer::GiveBack() {
    if (lent_.empty())
        return;
    for (const LentKey& key : lent_)
        key.GiveBack(display_);
    lent_.clear();
    XSync(display_, False);
}
