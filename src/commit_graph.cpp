/*
 * Turns a list of commits and their parents into a numbered graph and answers reachability
 * questions over it. The numbers given while parsing index the parent lists, the finder's marks
 * and the ancestry's bit rows, so they only mean something with the graph they came from. The
 * finder walks from one tip towards its parents, while the ancestry passes candidate bits from
 * commits to parents in a single sweep.
 */
#include "commit_graph.h"

#include "text.h"

Outcome<CommitGraph> CommitGraph::parse(std::string_view revList) {
    CommitGraph graph;
    std::vector<std::vector<std::string_view>> lines;
    for (std::string_view line : split(revList, '\n')) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        std::vector<std::string_view> words = split(line, ' ');
        for (const std::string_view word : words) {
            if (!isObjectId(word)) {
                return fail<CommitGraph>(
                    Failure::because(std::string("its output holds a line that is not commit ids: ").append(line)));
            }
        }
        // Checked before numbering, since `numberOf` would quietly return the old number and
        // `lines` would no longer match the commit numbers.
        if (graph.numbers_.contains(std::string(words.front()))) {
            return fail<CommitGraph>(Failure::because(std::string("its output lists a commit twice: ").append(words.front())));
        }
        graph.numberOf(words.front());
        lines.push_back(std::move(words));
    }
    // Parents wait for this second pass so that the listed commits get the lowest numbers. For the
    // lines "a b" and "b c", a is 0 and b is 1, `listed_` is 2, and c then becomes 2.
    graph.listed_ = graph.ids_.size();
    for (std::size_t commit = 0; commit < lines.size(); ++commit) {
        for (std::size_t word = 1; word < lines[commit].size(); ++word) {
            const std::size_t parent = graph.numberOf(lines[commit][word]);
            graph.parents_[commit].push_back(parent);
        }
    }
    return succeed(std::move(graph));
}

std::optional<std::size_t> CommitGraph::find(std::string_view id) const {
    const auto found = numbers_.find(std::string(id));
    if (found == numbers_.end() || !isListed(found->second)) return std::nullopt;
    return found->second;
}

std::size_t CommitGraph::numberOf(std::string_view id) {
    // An id already known keeps its number; a new one takes the next index, so `ids_` and
    // `parents_` must grow together.
    const auto [found, added] = numbers_.emplace(std::string(id), ids_.size());
    if (added) {
        ids_.emplace_back(id);
        parents_.emplace_back();
    }
    return found->second;
}

OwnCommitsFinder::OwnCommitsFinder(const CommitGraph& graph) : graph_(graph), seen_(graph.size(), 0) {}

OwnCommits OwnCommitsFinder::from(std::size_t tip) {
    // A new round makes all earlier marks stale without clearing them.
    ++round_;
    OwnCommits own;
    std::vector<std::size_t> pending{tip};
    seen_[tip] = round_;
    while (!pending.empty()) {
        const std::size_t commit = pending.back();
        pending.pop_back();
        if (!graph_.isListed(commit)) {
            own.boundary.push_back(commit);
            continue;
        }
        own.commits.push_back(commit);
        own.holdsMerge = own.holdsMerge || graph_.isMerge(commit);
        for (const std::size_t parent : graph_.parentsOf(commit)) {
            if (seen_[parent] == round_) continue;
            // Marked when queued, not when visited, so a commit shared by two children is queued
            // once.
            seen_[parent] = round_;
            pending.push_back(parent);
        }
    }
    return own;
}

// Each commit has a row of `words_` words with one bit per candidate, rounded up: 64 candidates
// need one word, 65 need two.
Ancestry::Ancestry(const CommitGraph& graph, const std::vector<std::size_t>& candidates)
    : words_((candidates.size() + 63) / 64), bits_(graph.size() * words_, 0) {
    for (std::size_t candidate = 0; candidate < candidates.size(); ++candidate) {
        // Candidate 70 sets bit 6 of word 1 in its own commit's row.
        bits_[candidates[candidate] * words_ + candidate / 64] |= std::uint64_t{1} << (candidate % 64);
    }
    // Every commit comes before its parents, so its own marks are whole
    // when they are handed on.
    for (std::size_t commit = 0; commit < graph.listedCount(); ++commit) {
        for (const std::size_t parent : graph.parentsOf(commit)) {
            for (std::size_t word = 0; word < words_; ++word) bits_[parent * words_ + word] |= bits_[commit * words_ + word];
        }
    }
}

bool Ancestry::reaches(std::size_t candidate, std::size_t commit) const {
    return (bits_[commit * words_ + candidate / 64] >> (candidate % 64)) & 1U;
}

Ancestry::Mask Ancestry::maskOf(const std::vector<std::size_t>& positions) const {
    Mask mask(words_, 0);
    for (const std::size_t position : positions) mask[position / 64] |= std::uint64_t{1} << (position % 64);
    return mask;
}

bool Ancestry::allReach(const Mask& mask, std::size_t commit) const {
    for (std::size_t word = 0; word < words_; ++word) {
        // Every bit of the mask must be present; an empty mask therefore holds for any commit.
        if ((bits_[commit * words_ + word] & mask[word]) != mask[word]) return false;
    }
    return true;
}
