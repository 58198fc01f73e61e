#pragma once

// The reference the listing matcher is held against: RE2 compiled with the
// pattern text exactly as the program keeps it. Latin-1 makes RE2 read
// bytes, as the program does; in UTF-8 mode RE2 would refuse to let `[^\s]`
// match a byte that is not valid UTF-8.

#include <re2/re2.h>

#include <optional>
#include <string>
#include <string_view>

#include "gone_listing.h"

inline const RE2& goneLineReference() {
    static const RE2 regex(std::string(goneLinePattern), [] {
        RE2::Options options;
        options.set_encoding(RE2::Options::EncodingLatin1);
        return options;
    }());
    return regex;
}

// The branch name the reference captures in `line`, if it matches.
inline std::optional<std::string> referenceMatch(std::string_view line) {
    std::string name;
    if (!RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), goneLineReference(), &name)) {
        return std::nullopt;
    }
    return name;
}
