#pragma once

// The executable's second way to run: as the typing helper of one
// auto-complete run (keystrokes/KeystrokeProcess starts it so, with the
// mode argument and a socket's descriptor, and keystrokes/KeystrokeServer
// serves the run). No X11 header here, so a main can include it beside Qt's.
class KeystrokeMode {
public:
    // The first argument that makes this program a keystroke process, the
    // socket's descriptor the second.
    static constexpr const char* kArgument = "--keystroke-process";

    // Every program that types (the application, the test programs and
    // benchmarks that type) calls this first thing: started with the mode
    // argument, the process serves its run and ends here, so none of the
    // program's own start-up runs in it. Otherwise it returns at once.
    static void ServeIfAsked(int argc, char** argv);
};
