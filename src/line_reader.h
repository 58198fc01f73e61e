#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "console.h"
#include "failure.h"

// Fills the buffer with whatever input is ready and says how many bytes it
// put there; zero means the end of input.
using ByteSource = std::function<Outcome<std::size_t>(std::span<char> buffer)>;

// Input read as lines, from standard input unless another source is given.
// One read may bring in more than one line (a pipe or a file that already
// holds every answer); what lies beyond the line asked for waits here for
// the next question instead of being lost.
struct LineReader {
    ByteSource source = readInput;
    std::string pending;
};

// The longest line `readLine` takes, in bytes before its line feed: endless
// input (`cat /dev/zero | twigsweep`) must not grow the memory without end.
inline constexpr std::size_t maxLineLength = std::size_t{1} << 20;

// The next line of the reader's input, trimmed. Input that ends before a
// line feed gives the failure "EOF", and the unfinished line is dropped. A
// line longer than `maxLineLength` gives the failure "line too long" and
// is dropped too.
Outcome<std::string> readLine(LineReader& reader);
