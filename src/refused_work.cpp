#include "refused_work.h"

namespace {

// `word` as one word of a POSIX shell's command line: as it is where it
// holds nothing a shell reads specially, quoted otherwise, so that a
// branch name from the remote cannot make the command do anything else.
std::string shellWord(const std::string& word) {
    constexpr std::string_view plain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/+,:@%=";
    if (word.find_first_not_of(plain) == std::string::npos) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string lineFor(const BranchWork& work, const WorkEvidence& evidence, const std::string& head) {
    const std::string& name = work.name;
    if (work.changesInHead) {
        return "  " + name + ": its changes are in " + head + " already (a squash or rebase merge), so --force loses none of them.\n";
    }
    if (work.mergedIntoUpstream) {
        return "  " + name + ": merged into " + evidence.upstream + ", which " + head + " is behind: pull, then run again.\n";
    }
    if (work.mergedIntoDefault) {
        return "  " + name + ": merged into " + evidence.defaultBranch +
               ": run again from the branch you merge into, up to date.\n";
    }
    const std::size_t count = work.commitsNotInHead;
    return "  " + name + ": " + std::to_string(count) + (count == 1 ? " commit" : " commits") + " not in " + head +
           ": git log " + shellWord(head + ".." + name) + "\n";
}

}  // namespace

std::vector<std::string> whereWorkIs(const WorkEvidence& evidence, const std::string& current) {
    const std::string head = current.empty() ? "HEAD" : current;
    std::vector<std::string> lines;
    for (const BranchWork& work : evidence.branches) {
        // In HEAD's history, Git refused it for a reason of its own; past
        // the bound, nothing is known for certain.
        if (work.commitsNotInHead == 0 || work.beyondBound) continue;
        lines.push_back(lineFor(work, evidence, head));
    }
    return lines;
}
