// Holds the listing matcher against RE2 compiled from the pattern text, and
// checks what parseGoneBranches makes of a whole listing.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gone_listing.h"
#include "gone_listing_reference.h"
#include "text.h"

namespace {

void checkLine(std::string_view line) {
    const std::optional<std::string> expected = referenceMatch(line);
    const std::optional<std::string_view> got = matchGoneLine(line);
    if (expected.has_value() != got.has_value() || (expected && *expected != *got)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view listing(reinterpret_cast<const char*>(data), size);
    checkLine(listing);
    for (const std::string_view line : split(listing, '\n')) checkLine(line);

    const std::vector<std::string> gone = parseGoneBranches(listing);
    if (!std::is_sorted(gone.begin(), gone.end())) std::abort();
    for (const std::string& name : gone) {
        if (name.empty() || listing.find(name) == std::string_view::npos) std::abort();
    }
    return 0;
}
