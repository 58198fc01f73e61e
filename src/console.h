#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

enum class Stream { output, error };

// Readies the process for writing to streams that may close under it: a
// reader that goes away must not end the run. Standard streams that the
// caller left closed are opened on the null device, so that no file the
// program opens later can take their place.
void prepareConsole();

// From here on an interrupt (Ctrl-C or Ctrl-Break at a terminal, or a
// termination, SIGINT and SIGTERM on POSIX) no longer ends the process at
// once: it is noted, for the run to stop where it can still tell what it
// did. One the program was started ignoring stays ignored, for Git too.
void holdInterrupts();

// Whether an interrupt came since `holdInterrupts`.
bool interrupted();

// Ends the process as the interrupt that came would have ended it, so that
// a shell sees it stopped by that interrupt; where the platform ends no
// process that way, gives back `otherwise`, the status to end with.
int endAsInterrupted(int otherwise);

// Writes `text` to the stream in one write, unbuffered, so that it lands in
// order with what Git's child processes write to the same stream. A reader
// that went away (a closed pipe) is no failure: whoever closed it wanted no
// more. Any other failed write is, with the system's description.
Failure write(Stream stream, std::string_view text);

// Where a run's texts go: `write` for the program's own streams, a
// stand-in where its dialogue is tested.
using Writer = std::function<Failure(Stream stream, std::string_view text)>;

// The program's command-line arguments as UTF-8, without its own name.
std::vector<std::string> programArguments(int argc, char** argv);

// Reads whatever standard input has ready, at most `buffer.size()` bytes.
// Zero bytes means the end of input.
Outcome<std::size_t> readInput(std::span<char> buffer);
