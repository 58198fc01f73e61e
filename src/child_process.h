#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "failure.h"

// Where a child's standard output goes.
enum class ChildOutput {
    inherit,  // straight to the program's own, in order with its lines
    capture,  // collected whole in memory and handed back
    discard,  // to the null device
};

// Where a child's standard error goes.
enum class ChildErrors {
    inherit,     // straight to the program's own
    discard,     // to the null device
    capture,     // collected whole in memory and handed back, in the order
                 // written with the output where that is captured too
};

struct ChildCommand {
    // The program's name, looked up with `findProgram`, then its arguments.
    // Each element reaches the child as exactly one word; no shell is used.
    std::vector<std::string> words;
    ChildOutput output = ChildOutput::inherit;
    ChildErrors errors = ChildErrors::inherit;
    // Variables set for the child on top of the inherited environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // What the child reads on its standard input, the null device where
    // there is none. It goes through a pipe written while the child's
    // output is read, so that neither side waits on the other with a full
    // pipe. A child that ends with 0 before it took all of it failed; what
    // the pipe held when it ended counts as taken. (The explicit default
    // spares the commands written without it a missing-initialiser warning.)
    std::optional<std::string> input = std::nullopt;
};

// How a child's run ended.
enum class ChildEnd {
    exited,      // it ran and returned an exit status, 0 or not
    brokenPipe,  // killed by SIGPIPE: a reader of its output went away
    notStarted,  // not found, or the system could not start it
    notPrepared, // the program could not make what the start needs (a pipe,
                 // the spawn settings): no fault of the child's program
    abnormal,    // killed by another signal
    lost,        // its end could not be waited for: it may still run
};

struct ChildResult {
    std::string output;  // what was captured (output, errors or both), if asked for
    Failure failure;     // the program was not found, not started, or did not exit with 0
    ChildEnd end = ChildEnd::abnormal;
    std::uint64_t status = 0;  // the exit status, where it `exited`
};

// Readies the process for waiting for its children, whatever state it was
// started in. Call it once, before the first `runChild`.
void prepareChildProcesses();

// Starts the command in the current directory, hands it its input, waits
// for its end and reports how it went. Where there is SIGPIPE, it must be
// ignored (`prepareConsole` does): a child that stops reading its input
// would kill the program otherwise.
ChildResult runChild(const ChildCommand& command);

// The full path of the program `name` on the executable search path. A
// program reached only through an empty or relative entry (the current
// directory among them) is refused, unless it is the very file that an
// absolute entry yields: a repository must not be able to plant a `git`
// that the program then starts.
Outcome<std::string> findProgram(std::string_view name);

// How a non-zero exit status is reported: decimal below 65536, hexadecimal
// from there on (Windows reports exception codes that read best in hex).
std::string exitStatusText(std::uint64_t status);
