/*
 * Resolves a command's first word to a program file on the search path and hands it to the
 * platform's `runProgram`. When `findProgram` fails, `runChild` returns that failure as
 * `notStarted` and starts nothing. The platform code uses the result builders here too, so that an
 * early end carries both its reason and its `ChildEnd`.
 */
#include "child_process.h"

#include "child_process_platform.h"

#include <cstdio>

Outcome<std::string> findProgram(std::string_view name) {
    std::optional<ProgramFile> firstRelative;
    for (const std::string& entry : searchPathEntries()) {
        std::optional<ProgramFile> found = programIn(entry, name);
        if (!found) continue;
        if (!isAbsoluteEntry(entry)) {
            if (!firstRelative) firstRelative = std::move(found);
            continue;
        }
        // Only the first relative hit is compared: with entries `.` and `/usr/bin`, a different
        // file at `./git` ends the search, while the same file lets `/usr/bin/git` be returned.
        if (firstRelative && firstRelative->identity != found->identity) break;
        return succeed(std::move(found->path));
    }
    std::string quoted(name);
    quoted.insert(quoted.begin(), '"');
    quoted.push_back('"');
    if (firstRelative) {
        return fail<std::string>(Failure::because(
            "executable file " + quoted + " found first through the relative search path entry for " +
            firstRelative->path + ", which is never started, so the search stops there"));
    }
    return fail<std::string>(
        Failure::because("executable file " + quoted + " not found in the executable search path"));
}

namespace {

ChildResult endedBeforeStart(Failure why, ChildEnd end) {
    ChildResult result;
    result.failure = std::move(why);
    result.end = end;
    return result;
}

}  // namespace

ChildResult notStarted(Failure why) {
    return endedBeforeStart(std::move(why), ChildEnd::notStarted);
}

ChildResult notPrepared(Failure why) {
    return endedBeforeStart(std::move(why), ChildEnd::notPrepared);
}

ChildResult afterRead(const Failure& read, ChildResult result) {
    // An earlier failure keeps its own reason and end, which say more than the read error.
    if (read && !result.failure) {
        result.failure = read;
        result.end = ChildEnd::abnormal;
    }
    return result;
}

ChildResult runChild(const ChildCommand& command) {
    const Outcome<std::string> program = findProgram(command.words.at(0));
    if (program.failure) return notStarted(program.failure);
    return runProgram(program.value, command);
}

std::string exitStatusText(std::uint64_t status) {
    if (status < 65536) return "exit status " + std::to_string(status);
    // Room for the 16 hex digits of a 64-bit value and the terminator; 65536 gives `0x10000`.
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(status));
    return std::string("exit status 0x") + hex;
}
