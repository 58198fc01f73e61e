#pragma once

// What each platform's child-process file provides to the shared code.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

struct ProgramFile {
    std::string path;
    std::string identity;  // equal for two paths exactly when they name one file
};

// The entries of the executable search path, in order, as written.
std::vector<std::string> searchPathEntries();

// Whether a search path entry names its directory independently of the
// current working directory.
bool isAbsoluteEntry(std::string_view entry);

// The program file `name` in `directory`, when there is one that can be run.
std::optional<ProgramFile> programIn(const std::string& directory, std::string_view name);

// The result of a child that could not be started, and why.
ChildResult notStarted(Failure why);

// The result of a child whose start the program could not prepare, and why.
ChildResult notPrepared(Failure why);

// How a child that ended as `result` ran, given how reading its output
// went: part of what it said is missing after a failed read, so it did not
// run as it should, however it ended.
ChildResult afterRead(const Failure& read, ChildResult result);

// Runs the program file at `path` (which `findProgram` found) as
// `runChild` describes, its arguments the command's words after the first.
ChildResult runProgram(const std::string& path, const ChildCommand& command);
