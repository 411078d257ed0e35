#include "keystrokes/KeystrokeMode.h"

#include "keystrokes/KeystrokeServer.h"

#include <sys/prctl.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>

void KeystrokeMode::ServeIfAsked(int argc, char** argv) {
    if (argc != 3 || !argv || !argv[0] || std::strcmp(argv[1], kArgument) != 0)
        return;
    // Started by the path of the program's file, the system has named it
    // after that file; the program may have been started by another name
    // (a link to it), and the process is named as the program was.
    const char* slash = std::strrchr(argv[0], '/');
    prctl(PR_SET_NAME, slash ? slash + 1 : argv[0], 0, 0, 0);
    char* end = nullptr;
    const long socket = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || socket < 3 || socket > 1 << 20)
        _exit(2);
    // _exit: nothing of the program was set up, nothing to wind down.
    _exit(KeystrokeServer::Serve(static_cast<int>(socket)));
}
