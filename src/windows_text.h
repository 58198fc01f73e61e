#pragma once

// Conversions between the program's UTF-8 and the UTF-16 of the Windows API.

#include <string>
#include <string_view>

#include <windows.h>

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's own description of an error code, as UTF-8, without the
// line end Windows appends.
std::string systemMessage(DWORD error);
