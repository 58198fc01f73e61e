#pragma once

#include <cstdint>
#include <cstddef>
#include <set>
#include <string_view>
#include <vector>

#include "failure.h"

// The numbers that a selection such as "1,3-5" or "all" names, each
// between 1 and `max`. The first faulty item, from the left, fails the
// whole selection.
Outcome<std::set<std::int64_t>> parseSelection(std::string_view input, std::int64_t max);

// The positions in a list of `size` elements, from 0, that `numbers`
// stand for, 1 for the first, in the numbers' order. `parseSelection`
// gives none outside the list; were one to slip through, it fails here
// instead of being read past the list's end.
Outcome<std::vector<std::size_t>> positionsIn(std::size_t size, const std::set<std::int64_t>& numbers);
