#pragma once

// Reads and writes of a descriptor on POSIX systems, by one set of rules
// (those of Git's xread and xwrite): a call that a signal interrupted is
// made again, and a descriptor that is not ready, as one handed over in
// non-blocking mode says, is waited for. The descriptor's mode is left
// alone: whoever handed it over shares it.

#include <cstddef>
#include <span>
#include <string_view>

// What a read came to: the bytes it brought, 0 at the end of input, or the
// system's error number.
struct ReadResult {
    std::size_t bytes = 0;
    int error = 0;
};

// Reads what `fd` has ready, at most `buffer.size()` bytes.
ReadResult readSome(int fd, std::span<char> buffer);

// Writes the whole of `text` to `fd`; what a pipe or terminal does not
// take at once follows at once. The system's error number, 0 on success.
int writeAll(int fd, std::string_view text);
