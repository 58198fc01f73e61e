#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "failure.h"

// The commits that `git rev-list --parents` listed, in its order, and the
// parents they name, listed or not. Commits are numbered: the listed ones
// first, in Git's order, then the parents that were not listed.
class CommitGraph {
public:
    // A failure when a line is not ids separated by spaces.
    static Outcome<CommitGraph> parse(std::string_view revList);

    std::size_t listedCount() const noexcept { return listed_; }
    std::size_t size() const noexcept { return ids_.size(); }
    bool isListed(std::size_t commit) const noexcept { return commit < listed_; }
    const std::string& idOf(std::size_t commit) const { return ids_[commit]; }
    // Empty for a commit that was not listed: Git did not say.
    const std::vector<std::size_t>& parentsOf(std::size_t commit) const { return parents_[commit]; }
    bool isMerge(std::size_t commit) const { return parents_[commit].size() > 1; }
    // The listed commit `id`, if it was listed.
    std::optional<std::size_t> find(std::string_view id) const;

private:
    std::size_t numberOf(std::string_view id);

    std::vector<std::string> ids_;
    std::vector<std::vector<std::size_t>> parents_;
    std::unordered_map<std::string, std::size_t> numbers_;
    std::size_t listed_ = 0;
};

// What a branch holds of its own, seen from a graph that lists the commits
// of some branches that another branch lacks.
struct OwnCommits {
    std::vector<std::size_t> commits;   // listed commits reachable from the tip, tip first
    std::vector<std::size_t> boundary;  // their parents that were not listed: the other branch has them
    bool holdsMerge = false;
};

// The listed commits reachable from `tip` without leaving the listed ones.
// Keeps its marks between calls, so that asking for many tips costs no
// allocation per tip.
class OwnCommitsFinder {
public:
    explicit OwnCommitsFinder(const CommitGraph& graph);
    OwnCommits from(std::size_t tip);

private:
    const CommitGraph& graph_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t round_ = 0;
};

// For a graph listed in topological order (`--topo-order`: every commit
// before its parents), which of the chosen `candidates` each commit is an
// ancestor of, or is. Commits that were not listed are known through the
// listed commits whose parents they are, so it may miss a path that runs
// outside the listed ones; it never claims one that does not exist.
class Ancestry {
public:
    Ancestry(const CommitGraph& graph, const std::vector<std::size_t>& candidates);
    // Some of the candidates, by their positions.
    using Mask = std::vector<std::uint64_t>;
    Mask maskOf(const std::vector<std::size_t>& positions) const;

    // Whether `commit` is `candidate` or one of its ancestors, where
    // `candidate` is the position of one of the candidates.
    bool reaches(std::size_t candidate, std::size_t commit) const;
    // Whether that holds for every candidate of `mask`.
    bool allReach(const Mask& mask, std::size_t commit) const;

private:
    std::size_t words_;
    std::vector<std::uint64_t> bits_;
};
