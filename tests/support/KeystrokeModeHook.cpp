// Linked into every test program and benchmark that may type into another
// application: the typing helper of a run is the running executable started
// again with the helper's arguments, and a test program's main is Qt Test's.
// So the helper's mode is taken up here, before main, as the program's own
// main.cpp takes it up first thing.

#include "keystrokes/KeystrokeMode.h"

namespace {

[[gnu::constructor]] void ServeWhenAsked(int argc, char** argv, char** /*environment*/) {
    KeystrokeMode::ServeIfAsked(argc, argv);
}

}  // namespace
