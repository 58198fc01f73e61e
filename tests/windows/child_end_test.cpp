#include "windows_child_end.h"

#include "console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

struct Pipe {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    Pipe() { CreatePipe(&readEnd, &writeEnd, nullptr, 0); }
    ~Pipe() {
        if (readEnd != nullptr) CloseHandle(readEnd);
        if (writeEnd != nullptr) CloseHandle(writeEnd);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void closeWriteEnd() {
        CloseHandle(writeEnd);
        writeEnd = nullptr;
    }
    void closeReadEnd() {
        CloseHandle(readEnd);
        readEnd = nullptr;
    }
};

TEST(ReadAll, ReadsUntilTheWriterCloses) {
    Pipe pipe;
    // The s suffix keeps the zero bytes; as a plain C string the text would end at the first one.
    const std::string text = "refs/heads/a\0[gone]\0\n"s + std::string(100000, 'x');
    DWORD written = 0;
    std::string read;
    // More than the pipe holds: the writer waits for the reader.
    std::thread writer([&] {
        WriteFile(pipe.writeEnd, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        // An empty write can complete a read with zero bytes while the pipe is still open, and
        // readAll has to cope with that.
        WriteFile(pipe.writeEnd, text.data(), 0, &written, nullptr);
        pipe.closeWriteEnd();
    });
    const Failure failure = readAll(pipe.readEnd, read);
    writer.join();
    EXPECT_FALSE(failure) << failure.text();
    EXPECT_EQ(read, text);
}

TEST(ReadAll, FailsOnAReadThatIsNoEnd) {
    Pipe pipe;
    DWORD written = 0;
    WriteFile(pipe.writeEnd, "part", 4, &written, nullptr);
    // A failed read must leave text that was already collected as it was.
    std::string read = "kept";
    // A handle the read is refused on, as a broken read end would be.
    const Failure failure = readAll(pipe.writeEnd, read);
    EXPECT_TRUE(failure);
    EXPECT_TRUE(failure.text().starts_with("ReadFile: ")) << failure.text();
    EXPECT_EQ(read, "kept");
}

TEST(WriteAll, WritesAllWhileTheReaderTakesIt) {
    Pipe pipe;
    // More than one write takes, and many times what the pipe holds.
    std::string text(3 << 20, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i % 251);
    std::string read;
    Failure readFailure;
    std::thread reader([&] { readFailure = readAll(pipe.readEnd, read); });
    const Failure failure = writeAll(pipe.writeEnd, text);
    pipe.closeWriteEnd();
    reader.join();
    EXPECT_FALSE(failure) << failure.text();
    EXPECT_FALSE(readFailure) << readFailure.text();
    EXPECT_EQ(read.size(), text.size());
    EXPECT_TRUE(read == text);
}

TEST(WriteAll, FailsOnceTheReaderIsGone) {
    Pipe pipe;
    pipe.closeReadEnd();
    const Failure failure = writeAll(pipe.writeEnd, "unread");
    EXPECT_TRUE(failure.text().starts_with("WriteFile: ")) << failure.text();
}

struct ExitCase {
    DWORD code;
    ChildEnd end;
    std::string failure;
};

TEST(RecordExit, TakesNtstatusErrorsForAnAbnormalEnd) {
    const std::vector<ExitCase> cases = {
        {0, ChildEnd::exited, ""},
        {1, ChildEnd::exited, "exit status 1"},
        {65536, ChildEnd::exited, "exit status 0x10000"},
        {0xBFFFFFFF, ChildEnd::exited, "exit status 0xbfffffff"},
        {0xC0000000, ChildEnd::abnormal, "exit status 0xc0000000"},  // the first error status
        {0xC0000005, ChildEnd::abnormal, "exit status 0xc0000005"},  // access violation
        {0xC000013A, ChildEnd::abnormal, "exit status 0xc000013a"},  // ended by Ctrl+C
        {0xFFFFFFFF, ChildEnd::abnormal, "exit status 0xffffffff"},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.code);
        ChildResult result;
        const bool interruptedBefore = interrupted();
        recordExit(c.code, result);
        // Ctrl+C reached this program too, whenever its handler runs.
        EXPECT_EQ(interrupted(), interruptedBefore || c.code == 0xC000013A);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.failure.text(), c.failure);
        EXPECT_EQ(static_cast<bool>(result.failure), c.code != 0);
    }
}

TEST(WaitForEnd, RecordsTheExitOfAChildThatEnded) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to its command line, so it needs a buffer of its own and not a
    // literal.
    std::wstring line = L"cmd.exe /c exit 3";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    ChildResult result;
    waitForEnd(process.hProcess, result);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(result.end, ChildEnd::exited);
    EXPECT_EQ(result.failure.text(), "exit status 3");
}

TEST(WaitForEnd, TakesAnEndThatCannotBeHadForLost) {
    // Nothing to wait on; then something to wait on that has no exit code.
    const HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(event, nullptr);
    const std::vector<std::pair<HANDLE, std::string>> cases = {
        {reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7ffff0)), "WaitForSingleObject: "},
        {event, "GetExitCodeProcess: "},
    };
    for (const auto& [handle, call] : cases) {
        SCOPED_TRACE(call);
        ChildResult result;
        waitForEnd(handle, result);
        EXPECT_EQ(result.end, ChildEnd::lost);
        EXPECT_TRUE(result.failure.text().starts_with(call)) << result.failure.text();
    }
    CloseHandle(event);
}

}  // namespace
