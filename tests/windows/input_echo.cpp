// Started by the Windows child-input tests: copies its standard input to
// its standard output as it reads it, byte for byte, until the input ends.
// Given a number, it exits with that status at once instead, its input
// left unread.

#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc > 1) return static_cast<int>(std::wcstol(argv[1], nullptr, 10));
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    static char buffer[65536];
    for (;;) {
        DWORD got = 0;
        // A pipe's end reads as a broken pipe, the null device's as nothing.
        if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr)) return GetLastError() == ERROR_BROKEN_PIPE ? 0 : 1;
        if (got == 0) return 0;
        DWORD written = 0;
        if (!WriteFile(output, buffer, got, &written, nullptr) || written != got) return 1;
    }
}
