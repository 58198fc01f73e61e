#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// A temporary folder that becomes the working directory, with its own
// executable search path, for the length of one test. Scripts written into
// it stand in for Git.
class ScratchFolder {
public:
    ScratchFolder() : savedDirectory_(std::filesystem::current_path()) {
        const char* savedPath = std::getenv("PATH");
        savedPath_ = savedPath == nullptr ? "" : savedPath;
        std::string pattern = (std::filesystem::temp_directory_path() / "twigsweep-test-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        std::filesystem::current_path(root_);
    }

    ~ScratchFolder() {
        std::filesystem::current_path(savedDirectory_);
        ::setenv("PATH", savedPath_.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Writes an executable shell script `relative` (for example "bin/git")
    // whose body follows the "#!/bin/sh" line.
    std::filesystem::path script(const std::string& relative, const std::string& body) const {
        const std::filesystem::path file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    }

    // A script that leaves the marker file `marker` behind when it runs.
    std::filesystem::path markingScript(const std::string& relative, const std::string& marker) const {
        return script(relative, ": > '" + (root_ / marker).string() + "'\necho true");
    }

    bool exists(const std::string& relative) const { return std::filesystem::exists(root_ / relative); }

    void setSearchPath(const std::string& path) const { ::setenv("PATH", path.c_str(), 1); }

    std::string absolute(const std::string& relative) const { return (root_ / relative).string(); }

private:
    std::filesystem::path savedDirectory_;
    std::string savedPath_;
    std::filesystem::path root_;
};
