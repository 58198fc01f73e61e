// Checks that every selection parseSelection accepts means what it says:
// its numbers lie within 1..max, and the set written out as numbers parses
// back to the same set.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "selection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::int64_t max = 1 + (data[0] << 8 | data[1]) % 1000;
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    const Outcome<std::set<std::int64_t>> parsed = parseSelection(input, max);
    if (parsed.failure) {
        if (!parsed.value.empty() || parsed.failure.text().empty()) std::abort();
        return 0;
    }
    std::string written = ",";
    for (const std::int64_t number : parsed.value) {
        if (number < 1 || number > max) std::abort();
        written += std::to_string(number) + ",";
    }
    const Outcome<std::set<std::int64_t>> again = parseSelection(written, max);
    if (again.failure || again.value != parsed.value) std::abort();
    return 0;
}
