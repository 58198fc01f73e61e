#include "console.h"

std::string lineOf(std::initializer_list<std::string_view> parts) {
    std::string line;
    const char* separator = "";
    for (const std::string_view part : parts) {
        line.append(separator).append(part);
        separator = " ";
    }
    line += '\n';
    return line;
}

Failure writeLine(Stream stream, std::initializer_list<std::string_view> parts) {
    return write(stream, lineOf(parts));
}
