#include "change_ids.h"

#include "text.h"

namespace {

Failure unexpected(std::string_view what, std::string_view line) {
    return Failure::because(std::string(what) + ": " + std::string(line));
}

}  // namespace

std::string diffTreeInput(const std::vector<Change>& changes) {
    std::string input;
    for (const Change& change : changes) {
        input += change.commit;
        // The commits after the first stand for its parents.
        if (!change.base.empty()) input += " " + change.base;
        input += "\n";
    }
    return input;
}

Outcome<std::vector<ChangeId>> changeIds(const std::vector<Change>& changes, std::string_view diffs,
                                         std::string_view patchIds) {
    std::vector<ChangeId> ids(changes.size());
    // The changes in order, each empty until a line of its diff shows.
    std::size_t shown = 0;
    std::vector<std::string_view> lines = split(diffs, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (const std::string_view line : lines) {
        if (shown < changes.size() && line == changes[shown].commit) {
            ids[shown++].empty = true;
            continue;
        }
        if (shown == 0) return fail<std::vector<ChangeId>>(unexpected("git diff-tree showed a change before any", line));
        ChangeId& id = ids[shown - 1];
        id.empty = false;
        if (line.starts_with("index ")) continue;
        // A hunk's place is no part of its change; where hunks part is.
        id.exactly.append(line.starts_with("@@ ") ? std::string_view("@@") : line).push_back('\n');
    }
    if (shown != changes.size()) {
        const std::string counted = std::to_string(shown) + " of " + std::to_string(changes.size());
        return fail<std::vector<ChangeId>>(Failure::because("git diff-tree showed " + counted + " changes"));
    }
    // One line for each change that is not empty, in the same order.
    std::size_t next = 0;
    for (const std::string_view line : split(patchIds, '\n')) {
        if (line.empty()) continue;
        const std::vector<std::string_view> words = split(line, ' ');
        if (words.size() != 2) return fail<std::vector<ChangeId>>(unexpected("git patch-id printed", line));
        while (next < changes.size() && ids[next].empty) ++next;
        // A change it skipped would shift every id after it onto the wrong
        // change, so it must answer each in turn.
        if (next == changes.size() || changes[next].commit != words[1]) {
            return fail<std::vector<ChangeId>>(unexpected("git patch-id named a change out of turn", line));
        }
        ids[next++].patchId = std::string(words[0]);
    }
    while (next < changes.size() && ids[next].empty) ++next;
    if (next != changes.size()) {
        return fail<std::vector<ChangeId>>(
            Failure::because("git patch-id gave no id for the change of " + changes[next].commit));
    }
    return succeed(std::move(ids));
}
