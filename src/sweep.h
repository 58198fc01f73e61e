#pragma once

#include <functional>
#include <string_view>

#include "console.h"
#include "ending.h"
#include "git_interface.h"
#include "line_reader.h"


struct SweepOptions {
    bool force = false;     // delete with -D
    bool autoAll = false;   // select every listed branch without asking
    bool showOnly = false;  // stop after the list
};

// How the deletions learn of an interrupt (Ctrl-C, a termination).
struct Interrupts {
    // From here on an interrupt is noted instead of ending the run.
    std::function<void()> hold;
    // Whether one was noted.
    std::function<bool()> came;
};

// One run after the options, from the work-tree check to the report.
// Answers come from `reader`, texts go to `out`; gives the exit status.
int sweep(Git& git, LineReader& reader, const Writer& out, const Interrupts& interrupts, const SweepOptions& options);
