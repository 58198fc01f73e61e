#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "failure.h"

// Standard input read as lines. One read may bring in more than one line
// (a pipe or a file that already holds every answer); what lies beyond the
// line asked for waits here for the next question instead of being lost.
struct LineReader {
    std::string pending;
};

// The longest line `readLine` takes, line end excluded. No answer comes
// near it; the bound keeps endless input (`cat /dev/zero | twigsweep`)
// from growing the program's memory without end.
inline constexpr std::size_t maxLineLength = std::size_t{1} << 20;

// Writes `prompt` without a line end, then returns the next line of
// standard input, trimmed. Input that ends before a line feed gives the
// failure "EOF", and the unfinished line is dropped. A line longer than
// `maxLineLength` gives the failure "line too long" and is dropped too.
Outcome<std::string> readLine(LineReader& reader, std::string_view prompt);

// The numbers that a selection such as "1,3-5" or "all" names, each
// between 1 and `max`. The first faulty item, from the left, fails the
// whole selection.
Outcome<std::set<std::int64_t>> parseSelection(std::string_view input, std::int64_t max);
