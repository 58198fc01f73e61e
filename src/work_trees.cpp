#include "work_trees.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "ref_listing.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;

// Git prints its folders in UTF-8 on every platform.
fs::path pathOf(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string textOf(const fs::path& path) {
    const std::u8string utf8 = path.generic_u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::optional<std::string> contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool isThere(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// The local branch a rebase or bisect state file names, as Git reads it:
// its full name, or a bisect's short one; none for a detached start
// (a commit id, "detached HEAD").
std::optional<std::string> branchNamedIn(const fs::path& file) {
    std::optional<std::string> text = contentsOf(file);
    if (!text) return std::nullopt;
    while (text->ends_with('\n')) text->pop_back();
    if (text->starts_with(branchRefPrefix)) return text;
    if (text->empty() || text->starts_with("refs/") || *text == "detached HEAD") return std::nullopt;
    if (isObjectId(*text)) return std::nullopt;
    return std::string(branchRefPrefix) + *text;
}

// The branches the work tree whose own folder is `gitDir` is rebasing or
// bisecting. "rebase-apply" without "applying" is a rebase; with it, `git
// am`, which holds no branch.
std::vector<std::string> inProgressIn(const fs::path& gitDir) {
    std::vector<std::string> branches;
    const auto addNamedIn = [&](const fs::path& file) {
        if (std::optional<std::string> branch = branchNamedIn(file)) branches.push_back(std::move(*branch));
    };
    if (isThere(gitDir / "rebase-apply")) {
        if (!isThere(gitDir / "rebase-apply" / "applying")) addNamedIn(gitDir / "rebase-apply" / "head-name");
    } else if (isThere(gitDir / "rebase-merge")) {
        addNamedIn(gitDir / "rebase-merge" / "head-name");
    }
    if (isThere(gitDir / "BISECT_LOG")) addNamedIn(gitDir / "BISECT_START");
    return branches;
}

// The folder of the linked work tree whose own folder is `gitDir`, as Git
// reads it from "gitdir": that file names the work tree's ".git", relative
// to `gitDir` where Git was told to write it so.
std::optional<fs::path> linkedWorkTree(const fs::path& gitDir) {
    std::optional<std::string> text = contentsOf(gitDir / "gitdir");
    if (!text) return std::nullopt;
    while (!text->empty() && isGitPadding(text->back())) text->pop_back();
    fs::path dotGit = pathOf(*text);
    if (dotGit.is_relative()) {
        std::error_code failed;
        const fs::path resolved = fs::weakly_canonical(gitDir / dotGit, failed);
        dotGit = failed ? (gitDir / dotGit).lexically_normal() : resolved;
    }
    return dotGit.parent_path();
}

bool sameFolder(const fs::path& one, const fs::path& other) {
    std::error_code failed;
    const bool same = fs::equivalent(one, other, failed);
    return !failed && same;
}

std::vector<fs::path> linkedGitDirs(const fs::path& common) {
    std::vector<fs::path> folders;
    std::error_code failed;
    for (fs::directory_iterator entry(common / "worktrees", failed), end; !failed && entry != end;
         entry.increment(failed)) {
        if (entry->is_directory(failed)) folders.push_back(entry->path());
    }
    return folders;
}

}  // namespace

std::vector<WorkTreeClaim> branchesInProgress(const GitFolders& folders) {
    if (folders.gitDir.empty() || folders.commonDir.empty()) return {};
    const fs::path here = pathOf(folders.gitDir);
    const fs::path common = pathOf(folders.commonDir);
    std::error_code failed;
    const fs::path commonFolder = fs::canonical(common, failed);
    // The main work tree's own folder is the shared one, its ".git".
    std::vector<std::pair<fs::path, std::optional<fs::path>>> workTrees = {
        {common, failed ? std::nullopt : std::optional<fs::path>(commonFolder.parent_path())}};
    for (const fs::path& linked : linkedGitDirs(common)) workTrees.emplace_back(linked, linkedWorkTree(linked));
    std::vector<WorkTreeClaim> claims;
    for (const auto& [gitDir, workTree] : workTrees) {
        for (std::string& branch : inProgressIn(gitDir)) {
            claims.push_back({std::move(branch), workTree ? textOf(*workTree) : textOf(gitDir), sameFolder(gitDir, here)});
        }
    }
    return claims;
}

bool hasLinkedWorkTrees(const GitFolders& folders) {
    return !folders.commonDir.empty() && !linkedGitDirs(pathOf(folders.commonDir)).empty();
}

std::vector<WorkTreeClaim> headsOutsideBranches(std::string_view porcelain) {
    constexpr std::string_view worktreeField = "worktree ";
    constexpr std::string_view branchField = "branch ";
    std::vector<WorkTreeClaim> claims;
    std::string_view worktree;
    for (std::string_view line : split(porcelain, '\n')) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with(worktreeField)) worktree = line.substr(worktreeField.size());
        if (!line.starts_with(branchField)) continue;
        const std::string_view ref = line.substr(branchField.size());
        if (!ref.starts_with(branchRefPrefix)) claims.push_back({std::string(ref), std::string(worktree)});
    }
    return claims;
}
