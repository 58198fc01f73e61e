/*
 * Gathers chunks from the source until a line feed turns up, then returns that line and keeps the
 * rest pending.
 */
#include "line_reader.h"

#include <algorithm>
#include <array>

#include "text.h"

Outcome<std::string> readLine(LineReader& reader) {
    std::size_t searched = 0;
    for (;;) {
        const std::size_t lineFeed = reader.pending.find('\n', searched);
        // Without a line feed, min turns npos into the pending size, so one test bounds finished
        // and unfinished lines.
        if (std::min(lineFeed, reader.pending.size()) > maxLineLength) {
            reader.pending.clear();
            return fail<std::string>(Failure::because("line too long"));
        }
        if (lineFeed != std::string::npos) {
            std::string line(trim(std::string_view(reader.pending).substr(0, lineFeed)));
            reader.pending.erase(0, lineFeed + 1);
            return succeed(std::move(line));
        }
        // These bytes hold no line feed, so the next search starts at the new ones.
        searched = reader.pending.size();
        std::array<char, 4096> buffer;
        const Outcome<std::size_t> got = reader.source(buffer);
        if (got.failure || got.value == 0) {
            reader.pending.clear();
            return fail<std::string>(got.failure ? got.failure : Failure::because("EOF"));
        }
        reader.pending.append(buffer.data(), got.value);
    }
}
