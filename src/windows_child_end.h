#pragma once

// What the Windows runner makes of a child's pipes and exit code.

#include <string>
#include <string_view>

#include <windows.h>

#include "child_process.h"

// Appends everything read from the pipe `from` to `into`, until the child
// closes its end (a broken pipe, on Windows). Any other failed read is a
// failure: what was read so far is not all the child said.
Failure readAll(HANDLE from, std::string& into);

// Writes the whole of `text` to the pipe `to`. A child that ends or
// closes its input before it took all of it breaks the pipe
// (ERROR_BROKEN_PIPE, or ERROR_NO_DATA while it closes): a failure, as any
// other failed write is.
Failure writeAll(HANDLE to, std::string_view text);

// Records in `result` how a child with exit code `code` ended. Codes from
// 0xC0000000 are NTSTATUS errors (0xC0000005 an access violation,
// 0xC000013A ended by Ctrl+C): the child did not run to its end, and no
// exit status of its own tells why.
void recordExit(DWORD code, ChildResult& result);

// Notes the Ctrl+C or Ctrl+Break that ended a child (0xC000013A). The
// console sends it to this program as well, but on a thread of Windows'
// own, which may run only after the child's end is seen: no other Git may
// start meanwhile. Kept with the console's interrupts.
void noteInterruptThatEndedAChild();

// Waits for the end of the child `process` and records in `result` how it
// came. An end that cannot be waited for, or whose exit code cannot be
// read, is lost: the child may still be running.
void waitForEnd(HANDLE process, ChildResult& result);
