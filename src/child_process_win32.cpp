#include <algorithm>
#include <array>
#include <thread>

#include "child_process.h"
#include "child_process_platform.h"
#include "text.h"
#include "windows_child_end.h"
#include "windows_command_line.h"
#include "windows_handles.h"
#include "windows_text.h"

namespace {

bool sameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The inherited environment with the command's variables put on top, as
// the sorted block CreateProcessW takes; empty to inherit it unchanged.
std::wstring environmentBlock(const ChildCommand& command) {
    if (command.environment.empty()) return {};
    std::vector<std::wstring> variables;
    wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring_view variable = entry;
        // Names may begin with '=' (the per-drive folders), so look past it.
        const std::wstring_view name = variable.substr(0, variable.find(L'=', 1));
        const bool overridden = std::any_of(command.environment.begin(), command.environment.end(),
                                            [&](const auto& set) { return sameNameIgnoringCase(widen(set.first), name); });
        if (!overridden) variables.emplace_back(variable);
    }
    FreeEnvironmentStringsW(inherited);
    for (const auto& [name, value] : command.environment) variables.push_back(widen(name + "=" + value));
    std::sort(variables.begin(), variables.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
               CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& variable : variables) block.append(variable).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// Attributes that let the child inherit the three given handles and no
// other inheritable handle the program may hold.
class InheritedHandles {
public:
    explicit InheritedHandles(std::array<HANDLE, 3> handles) : handles_(handles) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        ok_ = InitializeProcThreadAttributeList(list_, 1, 0, &size) &&
              UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                        sizeof(HANDLE) * handles_.size(), nullptr, nullptr);
    }
    ~InheritedHandles() {
        if (ok_) DeleteProcThreadAttributeList(list_);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    bool ok() const noexcept { return ok_; }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const noexcept { return list_; }

private:
    std::array<HANDLE, 3> handles_;
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool ok_ = false;
};

}  // namespace

// Windows gives every parent its child's handle to wait on, whatever it
// inherited.
void prepareChildProcesses() {}

std::vector<std::string> searchPathEntries() {
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) return {};
    std::wstring path(size, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
    const std::string entriesText = narrow(path);
    std::vector<std::string> entries;
    for (std::string_view entry : split(entriesText, ';')) {
        // Entries with a ';' or spaces in them are sometimes written quoted.
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
        entries.emplace_back(entry);
    }
    return entries;
}

bool isAbsoluteEntry(std::string_view entry) {
    // "C:\dir" and "\\server\share" name the same folder from anywhere;
    // "C:dir" and "\dir" depend on the current folder or drive.
    const bool separator = entry.size() >= 3 && (entry[2] == '\\' || entry[2] == '/');
    const bool letter = entry.size() >= 2 && ((entry[0] >= 'A' && entry[0] <= 'Z') || (entry[0] >= 'a' && entry[0] <= 'z'));
    const bool drive = letter && entry[1] == ':';
    return (drive && separator) || entry.starts_with("\\\\") || entry.starts_with("//");
}

std::optional<ProgramFile> programIn(const std::string& directory, std::string_view name) {
    // Only real executables: a .bat or .cmd would run through cmd.exe,
    // which re-reads the arguments and no longer keeps each one a word.
    for (const char* extension : {".exe", ".com"}) {
        std::string path = directory.empty() ? "." : directory;
        if (!path.ends_with('\\') && !path.ends_with('/')) path += '\\';
        path += std::string(name) + extension;
        // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
        const Handle file(CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        BY_HANDLE_FILE_INFORMATION information{};
        if (!file || !GetFileInformationByHandle(file.get(), &information)) continue;
        return ProgramFile{std::move(path), std::to_string(information.dwVolumeSerialNumber) + ":" +
                                                std::to_string(information.nFileIndexHigh) + ":" +
                                                std::to_string(information.nFileIndexLow)};
    }
    return std::nullopt;
}

ChildResult runProgram(const std::string& path, const ChildCommand& command) {
    ChildResult result;
    Handle captureWriter;
    Handle captureReader;
    if (command.output == ChildOutput::capture || command.errors == ChildErrors::capture) {
        Outcome<Pipe> pipe = makePipe();
        if (pipe.failure) return notPrepared(pipe.failure);
        captureWriter = std::move(pipe.value.writeEnd);
        captureReader = std::move(pipe.value.readEnd);
    }
    Handle inputWriter;
    Handle inputReader;
    if (command.input) {
        Outcome<Pipe> pipe = makePipe();
        if (pipe.failure) return notPrepared(pipe.failure);
        inputWriter = std::move(pipe.value.writeEnd);
        inputReader = std::move(pipe.value.readEnd);
    }
    // Each a handle of its own, so that the inherited list names each once.
    Outcome<Handle> input = command.input ? inheritableCopy(inputReader.get()) : nullDevice();
    Outcome<Handle> output = command.output == ChildOutput::inherit   ? inheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE))
                             : command.output == ChildOutput::capture ? inheritableCopy(captureWriter.get())
                                                                      : nullDevice();
    Outcome<Handle> error = command.errors == ChildErrors::inherit   ? inheritableCopy(GetStdHandle(STD_ERROR_HANDLE))
                            : command.errors == ChildErrors::capture ? inheritableCopy(captureWriter.get())
                                                                     : nullDevice();
    captureWriter.reset();
    inputReader.reset();
    for (const Outcome<Handle>* handle : {&input, &output, &error}) {
        if (handle->failure) return notPrepared(handle->failure);
    }

    const InheritedHandles inherited({input.value.get(), output.value.get(), error.value.get()});
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.value.get();
    startup.StartupInfo.hStdOutput = output.value.get();
    startup.StartupInfo.hStdError = error.value.get();
    startup.lpAttributeList = inherited.get();

    std::vector<std::wstring> words;
    words.push_back(widen(path));
    for (std::size_t i = 1; i < command.words.size(); ++i) words.push_back(widen(command.words[i]));
    std::wstring line = commandLineOf(words);
    std::wstring environment = environmentBlock(command);
    PROCESS_INFORMATION process{};
    // The full path of the file found is given, so Windows does no search
    // of its own. No process group of its own, and a console control
    // handler is no child's: the child keeps whatever Ctrl+C handling the
    // program was started with, and gets a Ctrl+C at the console too.
    if (!inherited.ok()) return notPrepared(lastSystemFailure("the list of handles to inherit"));
    const BOOL started = CreateProcessW(words.front().c_str(), line.data(), nullptr, nullptr, TRUE,
                                        EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                                        environment.empty() ? nullptr : environment.data(), nullptr,
                                        &startup.StartupInfo, &process);
    if (!started) return notStarted(lastSystemFailure(path));
    const Handle processHandle(process.hProcess);
    const Handle threadHandle(process.hThread);
    // The child holds its own copies now; with the program's closed, the
    // pipes end when the child's do.
    input.value.reset();
    output.value.reset();
    error.value.reset();

    // Written on a thread of its own while this one reads: a child that
    // answers as it reads would fill its output pipe while the program
    // waited for room in its input. Closed once written, so that the child
    // sees the end of its input.
    Failure fed;
    std::thread writer;
    if (command.input) {
        writer = std::thread([&] {
            fed = writeAll(inputWriter.get(), *command.input);
            inputWriter.reset();
        });
    }
    const Failure read = captureReader ? readAll(captureReader.get(), result.output) : Failure{};
    // A read that failed leaves a child that may still be writing; with the
    // read end closed its writes fail instead of blocking, so the wait ends.
    captureReader.reset();
    if (writer.joinable()) writer.join();
    waitForEnd(processHandle.get(), result);
    return afterRead(read ? read : fed, std::move(result));
}
