#include "console.h"

#include <string>

Failure writeLine(Stream stream, std::initializer_list<std::string_view> parts) {
    std::string line;
    const char* separator = "";
    for (const std::string_view part : parts) {
        line.append(separator).append(part);
        separator = " ";
    }
    line += '\n';
    return write(stream, line);
}
