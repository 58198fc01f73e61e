#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "child_process_platform.h"
#include "posix_io.h"
#include "text.h"

extern char** environ;

namespace {

Failure systemFailure(std::string_view what, int error) {
    return Failure::because(std::string(what) + ": " + std::strerror(error));
}

// The failure of a call that returns its error number, named after it.
Failure checked(std::string_view call, int error) {
    return error == 0 ? Failure{} : systemFailure(call, error);
}

// Closes its descriptor when it goes out of scope.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset();
        fd_ = std::exchange(other.fd_, -1);
        return *this;
    }
    ~Descriptor() { reset(); }
    int get() const noexcept { return fd_; }
    void reset() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor readEnd;
    Descriptor writeEnd;
};

// Both ends are made close-on-exec, so no child inherits them except
// through the dup2 that puts one end on its standard input, output or
// error. Other descriptors the program inherited are left as they are: a
// user who hands one over (`GIT_TRACE=3 twigsweep 3>trace.log`) means it
// for Git.
Outcome<Pipe> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail<Pipe>(systemFailure("pipe", errno));
    return succeed(Pipe{Descriptor(fds[0]), Descriptor(fds[1])});
}

// The inherited environment with the command's variables put on top.
std::vector<std::string> childEnvironment(const ChildCommand& command) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable = *entry;
        const std::string_view name = variable.substr(0, variable.find('='));
        bool overridden = false;
        for (const auto& [key, value] : command.environment) overridden = overridden || key == name;
        if (!overridden) variables.emplace_back(variable);
    }
    for (const auto& [key, value] : command.environment) variables.push_back(key + "=" + value);
    return variables;
}

std::vector<char*> nullTerminated(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads the child's output until it closes its end.
Failure readAll(const Descriptor& source, std::string& sink) {
    std::array<char, 65536> buffer;
    for (;;) {
        const ReadResult got = readSome(source.get(), buffer);
        if (got.error != 0) return systemFailure("read", got.error);
        if (got.bytes == 0) return {};
        sink.append(buffer.data(), got.bytes);
    }
}

// Writes `text` to the child's input while reading its output (where
// `output` is open) into `sink`, then closes the input so that the child
// sees its end. Both at once: a child that answers as it reads would fill
// its output pipe while the program waited for room in its input. A child
// that stopped reading (EPIPE) ends the writing only, and that is the
// failure returned; any other failure ends both at once.
Failure feedWhileReading(Descriptor& input, std::string_view text, Descriptor& output, std::string& sink) {
    std::array<char, 65536> buffer;
    Failure unfed;
    if (text.empty()) input.reset();
    while (input.get() >= 0 || output.get() >= 0) {
        // poll passes over a closed side's -1.
        std::array<pollfd, 2> polled{{{output.get(), POLLIN, 0}, {input.get(), POLLOUT, 0}}};
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return systemFailure("poll", errno);
        }
        if (polled[0].revents != 0) {
            const ReadResult got = readSome(output.get(), buffer);
            if (got.error != 0) return systemFailure("read", got.error);
            if (got.bytes == 0) output.reset();
            sink.append(buffer.data(), got.bytes);
        }
        if (polled[1].revents == 0) continue;
        const ssize_t written = ::write(input.get(), text.data(), text.size());
        if (written > 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            if (text.empty()) input.reset();
            continue;
        }
        // Taking nothing is no progress, and retrying it could go on forever.
        const int error = written == 0 ? EIO : errno;
        if (error == EINTR || error == EAGAIN) continue;
        if (error != EPIPE) return systemFailure("write", error);
        unfed = systemFailure("write", error);
        input.reset();
    }
    return unfed;
}

// Waits for the child's end and records how it came.
void waitFor(pid_t pid, ChildResult& result) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.failure = systemFailure("waitpid", errno);
            result.end = ChildEnd::lost;
            return;
        }
    }
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        result.end = ChildEnd::exited;
        result.status = static_cast<std::uint64_t>(code);
        if (code != 0) result.failure = Failure::because(exitStatusText(static_cast<std::uint64_t>(code)));
        return;
    }
    const int signal = WTERMSIG(status);
    result.end = signal == SIGPIPE ? ChildEnd::brokenPipe : ChildEnd::abnormal;
    result.failure =
        Failure::because("killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")");
}

// Spawn settings that undo, for the child, the one change this program
// makes to its own signals: SIGPIPE, which it ignores, is back at its
// default. Every other disposition and the signal mask pass on as the
// program was given them, so a caller's `nohup` protects Git as well.
class SpawnAttributes {
public:
    SpawnAttributes() {
        failure_ = checked("posix_spawnattr_init", ::posix_spawnattr_init(&attributes_));
        if (failure_) return;
        initialised_ = true;
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGPIPE);
        failure_ = checked("posix_spawnattr_setsigdefault", ::posix_spawnattr_setsigdefault(&attributes_, &signals));
        if (failure_) return;
        failure_ = checked("posix_spawnattr_setflags",
                           ::posix_spawnattr_setflags(&attributes_, static_cast<short>(POSIX_SPAWN_SETSIGDEF)));
    }
    ~SpawnAttributes() {
        if (initialised_) ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const noexcept { return &attributes_; }
    // The set-up call that failed, if one did: a child started without
    // these settings would not be the one asked for.
    const Failure& failure() const noexcept { return failure_; }

private:
    posix_spawnattr_t attributes_;
    bool initialised_ = false;
    Failure failure_;
};

// What the child's descriptors become. A step that could not be recorded
// would leave the child with the program's own stream where a capture or
// the null device was meant, so the first failure is kept and the child
// is not started.
class FileActions {
public:
    FileActions() {
        failure_ = checked("posix_spawn_file_actions_init", ::posix_spawn_file_actions_init(&actions_));
        initialised_ = !failure_;
    }
    ~FileActions() {
        if (initialised_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    void open(int fd, const char* path, int flags) {
        if (!failure_) {
            failure_ = checked("posix_spawn_file_actions_addopen",
                               ::posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0));
        }
    }
    void dup2(int from, int to) {
        if (!failure_) {
            failure_ = checked("posix_spawn_file_actions_adddup2", ::posix_spawn_file_actions_adddup2(&actions_, from, to));
        }
    }
    const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }
    const Failure& failure() const noexcept { return failure_; }

private:
    posix_spawn_file_actions_t actions_;
    bool initialised_ = false;
    Failure failure_;
};

}  // namespace

void prepareChildProcesses() {
    // A parent that ignored SIGCHLD (Python scripts and some supervisors
    // start programs that way) would have the system reap every child at
    // once, and each wait would fail for want of a child. With the default
    // back, Git too starts with it; every other signal reaches Git as the
    // program was given it.
    struct sigaction childSignal{};
    childSignal.sa_handler = SIG_DFL;
    sigemptyset(&childSignal.sa_mask);
    ::sigaction(SIGCHLD, &childSignal, nullptr);
}

std::vector<std::string> searchPathEntries() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::vector<std::string> entries;
    for (const std::string_view entry : split(path, ':')) entries.emplace_back(entry);
    return entries;
}

bool isAbsoluteEntry(std::string_view entry) {
    return entry.starts_with('/');
}

std::optional<ProgramFile> programIn(const std::string& directory, std::string_view name) {
    // An empty entry stands for the current directory.
    std::string path = (directory.empty() ? std::string(".") : directory) + "/" + std::string(name);
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (::access(path.c_str(), X_OK) != 0) return std::nullopt;
    return ProgramFile{std::move(path),
                       std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino)};
}

ChildResult runProgram(const std::string& path, const ChildCommand& command) {
    ChildResult result;
    FileActions actions;
    Pipe inputPipe;
    if (command.input) {
        Outcome<Pipe> made = makePipe();
        if (made.failure) return notPrepared(made.failure);
        inputPipe = std::move(made.value);
        // Only the program's end: the child's stays blocking, as a program
        // expects of its standard input.
        if (::fcntl(inputPipe.writeEnd.get(), F_SETFL, O_NONBLOCK) != 0) {
            return notPrepared(systemFailure("fcntl", errno));
        }
        actions.dup2(inputPipe.readEnd.get(), STDIN_FILENO);
    } else {
        actions.open(STDIN_FILENO, "/dev/null", O_RDONLY);
    }
    if (command.output == ChildOutput::discard) actions.open(STDOUT_FILENO, "/dev/null", O_WRONLY);
    if (command.errors == ChildErrors::discard) actions.open(STDERR_FILENO, "/dev/null", O_WRONLY);
    Pipe capturePipe;
    const bool capturesOutput = command.output == ChildOutput::capture;
    const bool capturesErrors = command.errors == ChildErrors::capture;
    if (capturesOutput || capturesErrors) {
        Outcome<Pipe> made = makePipe();
        if (made.failure) return notPrepared(made.failure);
        capturePipe = std::move(made.value);
        if (capturesOutput) actions.dup2(capturePipe.writeEnd.get(), STDOUT_FILENO);
        if (capturesErrors) actions.dup2(capturePipe.writeEnd.get(), STDERR_FILENO);
    }

    std::vector<std::string> words = command.words;
    std::vector<std::string> environment = childEnvironment(command);
    const std::vector<char*> argv = nullTerminated(words);
    const std::vector<char*> envp = nullTerminated(environment);
    const SpawnAttributes attributes;
    for (const Failure* setUp : {&actions.failure(), &attributes.failure()}) {
        if (*setUp) return notPrepared(*setUp);
    }
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
    capturePipe.writeEnd.reset();
    inputPipe.readEnd.reset();
    if (spawned != 0) return notStarted(systemFailure(path, spawned));

    Failure read;
    if (command.input) {
        read = feedWhileReading(inputPipe.writeEnd, *command.input, capturePipe.readEnd, result.output);
    } else if (capturePipe.readEnd.get() >= 0) {
        read = readAll(capturePipe.readEnd, result.output);
    }
    // After a failed read the child may still be writing, or reading; with
    // the pipes closed its writes fail instead of blocking and its reads
    // end, so the wait can end.
    capturePipe.readEnd.reset();
    inputPipe.writeEnd.reset();
    waitFor(pid, result);
    return afterRead(read, std::move(result));
}
