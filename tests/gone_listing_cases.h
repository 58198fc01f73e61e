#pragma once

#include <optional>
#include <string>
#include <vector>

struct LineCase {
    std::string line;
    std::optional<std::string> name;
};

// Lines near the edges of the layout, with the name each one gives.
inline const std::vector<LineCase> trickyLines = {
    {"  old 1a2b3c4 [origin/old: gone] Fix the thing", "old"},
    {"old 1a2b3c4 [origin/old: gone]", "old"},
    {"\t old\t\f1a2b3c4\r [: gone]trailing", "old"},
    {"old 1a2b3c4 [origin/old: ahead 1, behind 2] Subject", std::nullopt},
    {"old 1a2b3c4 [origin/old] Subject", std::nullopt},
    {"old 1a2b3c4 Subject without an upstream", std::nullopt},
    {"old 1a2b3c4 [x: gone] looks gone from its subject", "old"},
    {"old 1a2b3c4 [origin/a]b: gone]", std::nullopt},          // the bracket closes at its first ']'
    {"old 1a2b3c4 [origin/a[b: gone]", "old"},                 // an opening bracket inside is plain text
    {"old 1a2b3c4 [origin/old: Gone]", std::nullopt},
    {"old 1a2b3c4 [origin/old:gone]", std::nullopt},
    {"old 1a2b3c4 [origin/old: gone", std::nullopt},
    {"old 1A2B3C4 [origin/old: gone]", std::nullopt},          // capital hex is not a hash here
    {"old 1a2g3c4 [origin/old: gone]", std::nullopt},
    {"old (HEAD detached at 1a2b3c4) [x: gone]", std::nullopt},
    {"+ old 1a2b3c4 [origin/old: gone]", std::nullopt},        // another marker becomes the name
    {"old\v1a2b3c4 [origin/old: gone]", std::nullopt},         // vertical tab is no separator here
    {"o\vld 1a2b3c4 [origin/old: gone]", "o\vld"},
    {"old 1a2b3c4[origin/old: gone]", std::nullopt},
    {"old1a2b3c4 [origin/old: gone]", std::nullopt},
    {"\xC3\xBC\xFF 1a2b3c4 [origin/x: gone]", "\xC3\xBC\xFF"},
    {"old 1a2b3c4 [\xFF: gone]", "old"},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"[: gone]", std::nullopt},
};
