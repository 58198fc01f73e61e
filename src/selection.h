#pragma once

#include <cstdint>
#include <set>
#include <string_view>

#include "failure.h"

// The numbers that a selection such as "1,3-5" or "all" names, each
// between 1 and `max`. The first faulty item, from the left, fails the
// whole selection.
Outcome<std::set<std::int64_t>> parseSelection(std::string_view input, std::int64_t max);
