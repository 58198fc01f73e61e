#include "selection.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "text.h"

namespace {

using Selection = std::set<std::int64_t>;

// Closed ranges of numbers, as the pieces of a selection name them. A
// range is kept as its two ends, so that a line of many long ranges costs
// no more than its length; the numbers are counted out once, at the end.
using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;

Failure invalidNumber(std::string_view text) {
    return Failure::because("Invalid Number: " + std::string(text));
}

Failure outsideRange(std::int64_t max, std::string_view what) {
    return Failure::because("Range outside of 1.." + std::to_string(max) + ": " + std::string(what));
}

// Adds the range of one comma-separated piece, or says what is wrong with
// it.
Failure addPiece(std::string_view piece, std::int64_t max, Ranges& ranges) {
    const std::size_t dash = piece.find('-');
    if (dash == std::string_view::npos) {
        const std::optional<std::int64_t> number = parseDecimal(piece);
        if (!number) return invalidNumber(piece);
        if (*number < 1 || *number > max) return outsideRange(max, std::to_string(*number));
        ranges.emplace_back(*number, *number);
        return {};
    }
    // Both halves are read before any bound is tested, so a malformed half
    // is named even when the other one is out of range.
    const std::string_view startText = piece.substr(0, dash);
    const std::string_view endText = piece.substr(dash + 1);
    const std::optional<std::int64_t> start = parseDecimal(trim(startText));
    if (!start) return invalidNumber(startText);
    const std::optional<std::int64_t> end = parseDecimal(trim(endText));
    if (!end) return invalidNumber(endText);
    if (*start < 1 || *end > max || *end < *start) return outsideRange(max, piece);
    ranges.emplace_back(*start, *end);
    return {};
}

// Every number of the ranges, each once. Sorted by their starts, the
// ranges are walked once, each number past the highest so far added at
// the end of the set.
Selection numbersOf(Ranges& ranges) {
    std::sort(ranges.begin(), ranges.end());
    Selection selection;
    std::int64_t highest = 0;
    for (const auto& [start, end] : ranges) {
        if (end <= highest) continue;
        // Counted up to `end` inclusive without stepping past it, which may
        // be the largest number there is.
        for (std::int64_t number = std::max(start, highest + 1);; ++number) {
            selection.insert(selection.end(), number);
            if (number == end) break;
        }
        highest = end;
    }
    return selection;
}

}  // namespace

Outcome<Selection> parseSelection(std::string_view input, std::int64_t max) {
    const std::string_view trimmed = trim(input);
    if (trimmed.empty()) return fail<Selection>(Failure::because("No Selection"));
    Ranges ranges;
    if (equalsIgnoringCase(trimmed, "all")) {
        ranges.emplace_back(1, max);
        return succeed(numbersOf(ranges));
    }
    for (const std::string_view part : split(trimmed, ',')) {
        const std::string_view piece = trim(part);
        if (piece.empty()) continue;
        if (Failure failure = addPiece(piece, max, ranges)) return fail<Selection>(std::move(failure));
    }
    return succeed(numbersOf(ranges));
}

Outcome<std::vector<std::size_t>> positionsIn(std::size_t size, const std::set<std::int64_t>& numbers) {
    std::vector<std::size_t> positions;
    for (const std::int64_t number : numbers) {
        if (number < 1 || static_cast<std::uint64_t>(number) > size) {
            return fail<std::vector<std::size_t>>(outsideRange(static_cast<std::int64_t>(size), std::to_string(number)));
        }
        positions.push_back(static_cast<std::size_t>(number - 1));
    }
    return succeed(std::move(positions));
}
