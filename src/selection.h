#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

// The numbers that a selection such as "1,3-5" or "all" names, each
// between 1 and `max`. The first faulty item, from the left, fails the
// whole selection.
Outcome<std::set<std::int64_t>> parseSelection(std::string_view input, std::int64_t max);

// The elements of `list` that `numbers` stand for, 1 for the first, in the
// numbers' order. `parseSelection` gives none outside the list; were one
// to slip through, it fails here instead of being read past the list's end.
template <typename Element>
Outcome<std::vector<Element>> numberedIn(const std::vector<Element>& list, const std::set<std::int64_t>& numbers) {
    std::vector<Element> chosen;
    for (const std::int64_t number : numbers) {
        if (number < 1 || static_cast<std::uint64_t>(number) > list.size()) {
            return fail<std::vector<Element>>(
                Failure::because("Range outside of 1.." + std::to_string(list.size()) + ": " + std::to_string(number)));
        }
        chosen.push_back(list[static_cast<std::size_t>(number - 1)]);
    }
    return succeed(std::move(chosen));
}
