#include "keystrokes/KeystrokeProcess.h"

#include "keystrokes/KeystrokeMode.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Only what the run itself decides ends the keystroke process, and nothing
// but a stop no process can refuse (SIGSTOP) stops it: the terminal's stops
// and interrupts reach the whole process group (the child is in the
// program's until it has a session of its own, and any process may send
// them), and a stop in the middle of a key would leave the server grabbed.
// Ignored in the child before exec, so there is no moment without it. It
// goes when the run closes the socket.
constexpr int kIgnoredSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE};

// The process's environment with every function of every library bound as
// it starts: bound lazily, the first call of one under a server grab would
// have the loader search the symbol tables of all the program's libraries,
// more memory than the process can keep locked.
std::vector<char*> BoundNowEnvironment() {
    static char bindNow[] = "LD_BIND_NOW=1";
    std::vector<char*> variables;
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "LD_BIND_NOW=", 12) != 0)
            variables.push_back(*variable);
    }
    variables.push_back(bindNow);
    variables.push_back(nullptr);
    return variables;
}

// The program's file by the path it has now: the system names a process
// after the last part of the path it was started by, from the exec on, and
// "/proc/self/exe" would show it as "exe" in ps, top and pgrep until it named
// itself. That path only while it still leads to this very file (not one
// put in its place, or nothing, since the program started); otherwise
// "/proc/self/exe", which always leads to the file the program runs from:
// the right program, named "exe" for its first moments.
std::string ProgramPath() {
    static const char kSelf[] = "/proc/self/exe";
    std::string path(PATH_MAX, '\0');
    const ssize_t size = readlink(kSelf, path.data(), path.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= path.size())
        return kSelf;
    path.resize(static_cast<std::size_t>(size));
    struct stat running {};
    struct stat named {};
    if (stat(kSelf, &running) != 0 || stat(path.c_str(), &named) != 0 || running.st_dev != named.st_dev ||
        running.st_ino != named.st_ino)
        return kSelf;
    return path;
}

}  // namespace

KeystrokeProcess::~KeystrokeProcess() { Stop(); }

std::optional<KeyReply> KeystrokeProcess::Start() {
    Stop();
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return std::nullopt;
    char descriptor[16];
    std::snprintf(descriptor, sizeof descriptor, "%d", ends[1]);
    char mode[32];
    std::snprintf(mode, sizeof mode, "%s", KeystrokeMode::kArgument);
    char* const arguments[] = {program_invocation_name, mode, descriptor, nullptr};
    // Made before the fork: the child may only make async-signal-safe calls.
    std::vector<char*> environment = BoundNowEnvironment();
    const std::string program = ProgramPath();
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls until exec: the program has other
        // threads. Ignored signals stay ignored across exec; nothing blocked.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (int signalNumber : kIgnoredSignals)
            sigaction(signalNumber, &ignore, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // A session and process group of its own: a stop sent to the
        // program's group (a debugger's, kill -STOP -PGID) would reach it in
        // the middle of a key, with the server grabbed and the program,
        // whose watch would end it, stopped too. It leaves when its socket
        // closes, whatever group it is in.
        if (setsid() < 0)
            _exit(127);
        if (fcntl(ends[1], F_SETFD, 0) != 0)
            _exit(127);
        // None of the program's other open files goes along (its database
        // locks above all).
        if (ends[1] > 3)
            close_range(3, static_cast<unsigned>(ends[1]) - 1, 0);
        close_range(static_cast<unsigned>(ends[1]) + 1, ~0u, 0);
        execve(program.c_str(), arguments, environment.data());
        _exit(127);
    }
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return std::nullopt;
    }
    pid_ = child;
    socket_ = ends[0];
    if (!guard_.Watch(child)) {
        Stop();
        return std::nullopt;
    }
    std::optional<KeyReply> first = Receive();
    if (!first)
        Stop();
    return first;
}

// A failed exchange means the process is gone or of no more use: it is
// ended for good, and WhyGone says why.
std::optional<KeyReply> KeystrokeProcess::Ask(const KeyRequest& request) {
    if (socket_ < 0 || request.count > KeyRequest::kMaxSteps)
        return std::nullopt;
    const std::size_t size = offsetof(KeyRequest, steps) + request.count * sizeof(KeyStep);
    std::optional<KeyReply> reply;
    for (;;) {
        const ssize_t sent = send(socket_, &request, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent == static_cast<ssize_t>(size))
            reply = Receive();
        break;
    }
    if (!reply)
        Stop();
    return reply;
}

std::optional<KeyReply> KeystrokeProcess::Receive() {
    KeyReply reply;
    for (;;) {
        const ssize_t size = recv(socket_, &reply, sizeof reply, 0);
        if (size < 0 && errno == EINTR)
            continue;
        if (size != static_cast<ssize_t>(sizeof reply))
            return std::nullopt;
        return reply;
    }
}

// The run has given its key codes back by now, through the process or (when
// it is gone) itself. Between two exchanges the process only waits for the
// next request, so it holds no grab; killed, it cannot hang this one (nor
// can a stopped one).
void KeystrokeProcess::Stop() {
    if (socket_ >= 0) {
        close(socket_);
        socket_ = -1;
    }
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        guard_.Finish();
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

// What happened is recorded before the kill, so it is known once the
// socket says the process is gone.
KeystrokeProcess::Ending KeystrokeProcess::WhyGone() const {
    switch (guard_.Result()) {
    case ChildStopGuard::Outcome::Stopped:
        return Ending::Stopped;
    case ChildStopGuard::Outcome::Failed:
        return Ending::Unwatched;
    case ChildStopGuard::Outcome::Watching:
        break;
    }
    return Ending::Ended;
}
