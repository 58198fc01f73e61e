#include "program_arguments.h"
#include "windows_text.h"

#include <shellapi.h>

std::vector<std::string> programArguments(int, char**) {
    // The narrow argv of main is in the ANSI code page and loses every
    // character outside it; the wide command line holds them all.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}
