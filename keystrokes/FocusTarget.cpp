#include "keystrokes/FocusTarget.h"

#include "keystrokes/KeySynth.h"
#include "keystrokes/WindowTree.h"

#include <algorithm>

namespace {

int ignoredErrors = 0;
int IgnoreError(Display*, XErrorEvent*) {
    ++ignoredErrors;
    return 0;
}

// Windows of other applications can vanish between two requests; the error
// that gives is an answer here, not a reason to end the program.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        previous_ = XSetErrorHandler(IgnoreError);
    }
    ~XErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

private:
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

}  // namespace

FocusTarget::FocusTarget(Display* display)
    : display_(display), root_(DefaultRootWindow(display)), wmState_(XInternAtom(display, "WM_STATE", False)) {}

bool FocusTarget::HasWmState(Window window) const {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, window, wmState_, 0, 0, False, AnyPropertyType, &type, &format,
                                          &items, &after, &data);
    if (data)
        XFree(data);
    return status == Success && type != None;
}

// The application's top-level window that holds `window`: the one the
// window manager put WM_STATE on, else the last one below the root.
Window FocusTarget::TopLevelOf(Window window) const {
    return WindowTree::Climb(
        display_, window, [this](Window each) { return HasWmState(each); }, true);
}

Window FocusTarget::FocusWindow() const {
    Window window = None;
    int revertTo = 0;
    XGetInputFocus(display_, &window, &revertTo);
    return window;
}

bool FocusTarget::IsWindow(Window window) const { return window != None && window != PointerRoot && window != root_; }

bool FocusTarget::Shown(Window window, bool* overrideRedirect) const {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes))
        return false;
    if (overrideRedirect)
        *overrideRedirect = attributes.override_redirect;
    return attributes.map_state == IsViewable;
}

FocusTarget::Binding FocusTarget::Bind(const std::vector<Window>& own) {
    XErrorTrap trap(display_);
    const Window window = FocusWindow();
    if (!IsWindow(window))
        return Binding::NoWindow;
    const Window top = TopLevelOf(window);
    bool overrideRedirect = false;
    // A window the window manager keeps off screen to hold the focus
    // when no application has it is not a target.
    if (top == None || !Shown(top, &overrideRedirect) || overrideRedirect)
        return Binding::NoWindow;
    // The password would go into this program's own window (the
    // auto-complete window itself, when it has taken the keyboard).
    if (std::find(own.begin(), own.end(), top) != own.end() || std::find(own.begin(), own.end(), window) != own.end())
        return Binding::OwnWindow;
    target_ = top;
    focus_ = window;
    return Binding::Bound;
}

QString FocusTarget::Check(Window focus) {
    if (focus == focus_)
        return QString();
    XErrorTrap trap(display_);
    if (IsWindow(focus) && TopLevelOf(focus) == target_) {
        focus_ = focus;
        return QString();
    }
    return Shown(target_) ? KeySynth::FocusMovedText() : KeySynth::TargetGoneText();
}
