// The Win32 calls that set up a child, read from it, write to it and wait
// for it fail only when the system lacks its own resources, or when a
// handle went bad at the wrong moment, which no fault from outside reaches
// on its own.
// The program calls them through its import table, one pointer per call
// (`__imp_NAME`); this file defines those pointers, so that every call
// comes here first and goes on to the real one unless the test means it
// to fail.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child_process.h"

namespace {

std::string_view failingCall;
int processesStarted = 0;

// Kernel32's own function `name`, of the type of `self`.
template <typename Function>
Function* real(const char* name, Function*) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

// Whether the call `name` is the one to fail; if so, with `error`.
bool fails(std::string_view name, DWORD error) {
    if (failingCall != name) return false;
    SetLastError(error);
    return true;
}

BOOL WINAPI standInCreatePipe(PHANDLE readEnd, PHANDLE writeEnd, LPSECURITY_ATTRIBUTES attributes, DWORD size) {
    if (fails("CreatePipe", ERROR_NOT_ENOUGH_MEMORY)) return FALSE;
    return real("CreatePipe", &CreatePipe)(readEnd, writeEnd, attributes, size);
}

BOOL WINAPI standInDuplicateHandle(HANDLE fromProcess, HANDLE from, HANDLE toProcess, LPHANDLE to, DWORD access,
                                   BOOL inherit, DWORD options) {
    if (fails("DuplicateHandle", ERROR_NO_SYSTEM_RESOURCES)) return FALSE;
    return real("DuplicateHandle", &DuplicateHandle)(fromProcess, from, toProcess, to, access, inherit, options);
}

// Fails only the null device's opening: the search for the program opens
// files too.
HANDLE WINAPI standInCreateFileW(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES attributes,
                                 DWORD disposition, DWORD flags, HANDLE model) {
    if (std::wstring_view(name) == L"NUL" && fails("CreateFileW NUL", ERROR_TOO_MANY_OPEN_FILES)) {
        return INVALID_HANDLE_VALUE;
    }
    return real("CreateFileW", &CreateFileW)(name, access, sharing, attributes, disposition, flags, model);
}

BOOL WINAPI standInInitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count, DWORD flags,
                                                     PSIZE_T size) {
    // The first call, which only asks for the size, fails by design.
    if (list != nullptr && fails("InitializeProcThreadAttributeList", ERROR_NOT_ENOUGH_MEMORY)) return FALSE;
    return real("InitializeProcThreadAttributeList", &InitializeProcThreadAttributeList)(list, count, flags, size);
}

BOOL WINAPI standInUpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, DWORD_PTR attribute,
                                             PVOID value, SIZE_T size, PVOID previous, PSIZE_T returned) {
    if (fails("UpdateProcThreadAttribute", ERROR_INVALID_PARAMETER)) return FALSE;
    return real("UpdateProcThreadAttribute", &UpdateProcThreadAttribute)(list, flags, attribute, value, size, previous,
                                                                         returned);
}

BOOL WINAPI standInCreateProcessW(LPCWSTR application, LPWSTR line, LPSECURITY_ATTRIBUTES processAttributes,
                                  LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                                  LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process) {
    ++processesStarted;
    return real("CreateProcessW", &CreateProcessW)(application, line, processAttributes, threadAttributes, inherit,
                                                   flags, environment, folder, startup, process);
}

BOOL WINAPI standInReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED overlapped) {
    if (fails("ReadFile", ERROR_NO_SYSTEM_RESOURCES)) return FALSE;
    return real("ReadFile", &ReadFile)(file, buffer, size, got, overlapped);
}

BOOL WINAPI standInWriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    if (fails("WriteFile", ERROR_NO_SYSTEM_RESOURCES)) return FALSE;
    return real("WriteFile", &WriteFile)(file, buffer, size, written, overlapped);
}

DWORD WINAPI standInWaitForSingleObject(HANDLE object, DWORD milliseconds) {
    if (fails("WaitForSingleObject", ERROR_INVALID_HANDLE)) return WAIT_FAILED;
    return real("WaitForSingleObject", &WaitForSingleObject)(object, milliseconds);
}

BOOL WINAPI standInGetExitCodeProcess(HANDLE process, LPDWORD code) {
    if (fails("GetExitCodeProcess", ERROR_ACCESS_DENIED)) return FALSE;
    return real("GetExitCodeProcess", &GetExitCodeProcess)(process, code);
}

}  // namespace

// The import table's pointers, which every call in the program goes
// through.
extern "C" {
decltype(&CreatePipe) __imp_CreatePipe = standInCreatePipe;
decltype(&DuplicateHandle) __imp_DuplicateHandle = standInDuplicateHandle;
decltype(&CreateFileW) __imp_CreateFileW = standInCreateFileW;
decltype(&InitializeProcThreadAttributeList) __imp_InitializeProcThreadAttributeList =
    standInInitializeProcThreadAttributeList;
decltype(&UpdateProcThreadAttribute) __imp_UpdateProcThreadAttribute = standInUpdateProcThreadAttribute;
decltype(&CreateProcessW) __imp_CreateProcessW = standInCreateProcessW;
decltype(&ReadFile) __imp_ReadFile = standInReadFile;
decltype(&WriteFile) __imp_WriteFile = standInWriteFile;
decltype(&WaitForSingleObject) __imp_WaitForSingleObject = standInWaitForSingleObject;
decltype(&GetExitCodeProcess) __imp_GetExitCodeProcess = standInGetExitCodeProcess;
}

namespace {

// A child that says something and exits with 3.
const ChildCommand saysAndExits{{"cmd", "/c", "echo out& exit 3"}, ChildOutput::capture, ChildErrors::discard, {}};

// Runs `command` with the call `call` failing.
ChildResult runWithFailing(std::string_view call, const ChildCommand& command) {
    failingCall = call;
    processesStarted = 0;
    ChildResult result = runChild(command);
    failingCall = {};
    return result;
}

TEST(ChildSetUp, RunsTheChildThroughTheStandIns) {
    const ChildResult result = runWithFailing({}, saysAndExits);
    EXPECT_EQ(processesStarted, 1);
    EXPECT_EQ(result.end, ChildEnd::exited);
    EXPECT_EQ(result.failure.text(), "exit status 3");
    EXPECT_EQ(result.output, "out\r\n");
}

TEST(ChildSetUp, AFailedStepIsNamedAndNoChildStarts) {
    const std::vector<std::pair<std::string_view, std::string>> cases = {
        {"CreatePipe", "CreatePipe: "},
        {"DuplicateHandle", "DuplicateHandle: "},
        {"CreateFileW NUL", "CreateFileW NUL: "},
        {"InitializeProcThreadAttributeList", "the list of handles to inherit: "},
        {"UpdateProcThreadAttribute", "the list of handles to inherit: "},
    };
    for (const auto& [call, failure] : cases) {
        SCOPED_TRACE(call);
        const ChildResult result = runWithFailing(call, saysAndExits);
        EXPECT_EQ(processesStarted, 0);
        EXPECT_EQ(result.end, ChildEnd::notPrepared);
        EXPECT_TRUE(result.failure.text().starts_with(failure)) << result.failure.text();
        EXPECT_GT(result.failure.text().size(), failure.size()) << "the system's reason follows";
    }
}

TEST(ChildSetUp, AChildStreamThatCannotBeCopiedStopsTheStartWhateverItIs) {
    // Each stream the child is handed a copy of, alone: the errors through
    // the capture pipe, the program's own output.
    const std::vector<ChildCommand> commands = {
        {{"cmd", "/c", "exit 0"}, ChildOutput::discard, ChildErrors::capture, {}},
        {{"cmd", "/c", "exit 0"}, ChildOutput::inherit, ChildErrors::discard, {}},
    };
    for (const ChildCommand& command : commands) {
        const ChildResult result = runWithFailing("DuplicateHandle", command);
        EXPECT_EQ(processesStarted, 0);
        EXPECT_EQ(result.end, ChildEnd::notPrepared);
    }
}

TEST(ChildWait, AnEndThatCannotBeHadIsLost) {
    for (const std::string_view call : {"WaitForSingleObject", "GetExitCodeProcess"}) {
        SCOPED_TRACE(call);
        const ChildResult result = runWithFailing(call, saysAndExits);
        EXPECT_EQ(processesStarted, 1);
        EXPECT_EQ(result.end, ChildEnd::lost);
        EXPECT_TRUE(result.failure.text().starts_with(std::string(call) + ": ")) << result.failure.text();
        EXPECT_EQ(result.output, "out\r\n");
    }
}

TEST(ChildPipes, AFailedReadOrWriteIsAChildThatDidNotRunAsItShould) {
    // A child that exits with 0: a status of its own would say more.
    const std::vector<std::pair<std::string_view, ChildCommand>> cases = {
        {"ReadFile", {{"cmd", "/c", "echo out"}, ChildOutput::capture, ChildErrors::discard, {}}},
        {"WriteFile", {{"cmd", "/c", "exit 0"}, ChildOutput::capture, ChildErrors::discard, {}, "given"}},
    };
    for (const auto& [call, command] : cases) {
        SCOPED_TRACE(call);
        const ChildResult result = runWithFailing(call, command);
        EXPECT_EQ(processesStarted, 1);
        EXPECT_EQ(result.end, ChildEnd::abnormal);
        EXPECT_TRUE(result.failure.text().starts_with(std::string(call) + ": ")) << result.failure.text();
    }
}

}  // namespace
