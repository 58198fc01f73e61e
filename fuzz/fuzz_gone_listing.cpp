// Holds the listing matcher against RE2 compiled from the pattern text, and
// checks what parseGoneBranches makes of a whole listing.

#include <re2/re2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "git_access.h"
#include "gone_line.h"
#include "text.h"

namespace {

const RE2& reference() {
    static const RE2 regex(std::string(goneLinePattern), [] {
        RE2::Options options;
        options.set_encoding(RE2::Options::EncodingLatin1);  // bytes, as the program reads them
        return options;
    }());
    return regex;
}

void checkLine(std::string_view line) {
    std::string expected;
    const bool matches = RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), reference(), &expected);
    const std::optional<std::string_view> got = matchGoneLine(line);
    if (matches != got.has_value() || (matches && expected != *got)) std::abort();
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
