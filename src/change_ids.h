#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

// A change to compare: what `commit` changed against its only parent, or,
// where `base` is given, everything that lies between `base` and `commit`.
struct Change {
    std::string commit;
    std::string base;
};

// What `git diff-tree --stdin` reads to show the `changes`, one line each.
std::string diffTreeInput(const std::vector<Change>& changes);

// What a change came to: nothing at all, or the patch id Git gives it and
// the change itself as shown, but for what depends on where it applies
// (the blobs' ids, the hunks' line numbers). Git's patch ids pass over
// white space, which matters to a file's readers (indentation that is
// code, line ends): two changes are the same only where both agree.
struct ChangeId {
    bool empty = false;
    std::string patchId;
    std::string exactly;
};

// What each of the `changes` came to, in the same order, read from what
// `git diff-tree --stdin -p --always` showed of them and what
// `git patch-id` made of that. Each change opens with a line that is its
// commit's id alone, which no line of a diff can be; `git patch-id`
// answers every change that is not empty, in turn. A failure where either
// does not read as an answer to exactly these changes.
Outcome<std::vector<ChangeId>> changeIds(const std::vector<Change>& changes, std::string_view diffs,
                                         std::string_view patchIds);
