#include "keystrokes/WindowTree.h"

namespace {

// Deeper than any window manager's frames and any toolkit's inner windows.
constexpr int kMaxDepth = 64;

}  // namespace

Window WindowTree::Climb(Display* display, Window window, const std::function<bool(Window)>& found,
                         bool orLastBelowRoot) {
    Window current = window;
    for (int depth = 0; depth < kMaxDepth && current != None && current != PointerRoot; ++depth) {
        if (found(current))
            return current;
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (current == root)
            return None;
        if (parent == None || parent == root)
            return orLastBelowRoot ? current : None;
        current = parent;
    }
    return None;
}
