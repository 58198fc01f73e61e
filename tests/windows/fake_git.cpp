// A stand-in for git.exe in the Windows tests. It logs the words it
// received, as the C runtime split them, to fake-git.log in the current
// folder, then answers from files the test left in fake-git/: KEY.out and
// KEY.err are written out, KEY.status is the exit status (default 0).
// KEY is the first two words after any "-c NAME=VALUE", joined by "_", with
// each character that Windows forbids in file names made a "-". The Nth
// call of a KEY (from 1) answers from KEY.N.out, KEY.N.err and
// KEY.N.status instead where the file is there. Where its standard input
// is a pipe, it first reads it to its end and writes what it read to
// KEY.N.input. Where KEY.hold is there, it writes that file out and then
// waits until it is ended (by Ctrl-C at its console, say) instead of
// answering.

#include <windows.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "windows_text.h"

namespace {

std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Which call of its key this is, from 1, counted in `counter`.
unsigned long callNumber(const std::string& counter) {
    unsigned long calls = 0;
    std::istringstream(contentsOf(counter)) >> calls;
    std::ofstream(counter, std::ios::binary | std::ios::trunc) << calls + 1;
    return calls + 1;
}

// All that a pipe holds until its writer closes it.
std::string readAll(HANDLE pipe) {
    std::string text;
    std::array<char, 4096> buffer;
    DWORD got = 0;
    while (ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
        text.append(buffer.data(), got);
    }
    return text;
}

void writeAll(DWORD standard, const std::string& text) {
    DWORD written = 0;
    if (!text.empty()) WriteFile(GetStdHandle(standard), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// What Windows' own handler does at Ctrl-C, which Wine's does not: Wine's
// ends the process with status 0.
BOOL WINAPI endAsWindowsDoes(DWORD) {
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) words.push_back(narrow(argv[i]));

    std::string logLine;
    for (const std::string& word : words) logLine += "[" + word + "]";
    std::ofstream("fake-git.log", std::ios::app | std::ios::binary) << logLine << "\n";

    std::size_t first = 0;
    while (first + 1 < words.size() && words[first] == "-c") first += 2;
    std::string key = first < words.size() ? words[first] : "";
    if (first + 1 < words.size()) key += "_" + words[first + 1];
    for (char& c : key) {
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '-';
    }

    const std::string base = "fake-git/" + key;
    const std::string hold = contentsOf(base + ".hold");
    if (!hold.empty()) {
        SetConsoleCtrlHandler(endAsWindowsDoes, TRUE);
        writeAll(STD_OUTPUT_HANDLE, hold);
        Sleep(INFINITE);
    }
    const std::string numbered = base + "." + std::to_string(callNumber(base + ".calls"));
    // Only a pipe: the null device holds nothing, and a console would wait for typing.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (GetFileType(input) == FILE_TYPE_PIPE) std::ofstream(numbered + ".input", std::ios::binary) << readAll(input);
    const auto answer = [&](const std::string& part) {
        return std::ifstream(numbered + part).good() ? contentsOf(numbered + part) : contentsOf(base + part);
    };
    writeAll(STD_OUTPUT_HANDLE, answer(".out"));
    writeAll(STD_ERROR_HANDLE, answer(".err"));
    unsigned long status = 0;
    std::istringstream(answer(".status")) >> status;
    ExitProcess(static_cast<UINT>(status));
}
