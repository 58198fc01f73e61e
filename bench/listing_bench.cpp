// The cost of reading `git branch -vv` listings: whole listings of growing
// length, and single lines of growing length.

#include <benchmark/benchmark.h>

#include <string>

#include "gone_listing.h"

namespace {

// A listing like Git's: every third branch gone, the rest tracking or local.
std::string makeListing(std::int64_t lines) {
    std::string listing;
    for (std::int64_t i = 0; i < lines; ++i) {
        const std::string name = "feature/topic-" + std::to_string(i);
        switch (i % 3) {
            case 0: listing += "  " + name + " 1a2b3c4d [origin/" + name + ": gone] Merge the change\n"; break;
            case 1: listing += "  " + name + " 5e6f7a8b [origin/" + name + ": ahead 2] Keep working\n"; break;
            default: listing += "  " + name + " 9c0d1e2f Something local\n"; break;
        }
    }
    return listing;
}

void parseListing(benchmark::State& state) {
    const std::string listing = makeListing(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(parseGoneBranches(listing));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(parseListing)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The matcher alone over the same listings, line by line.
void matchListingLines(benchmark::State& state) {
    const std::string listing = makeListing(state.range(0));
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::size_t at = 0; at < listing.size();) {
            const std::size_t end = listing.find('\n', at);
            found += matchGoneLine(std::string_view(listing).substr(at, end - at)).has_value();
            at = end + 1;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(matchListingLines)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void matchOneLine(benchmark::State& state, const std::string& line) {
    for (auto _ : state) benchmark::DoNotOptimize(matchGoneLine(line));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
    state.SetComplexityN(state.range(0));
}

std::string run(benchmark::State& state, char c) {
    return std::string(static_cast<std::size_t>(state.range(0)), c);
}

// One line whose upstream bracket holds a long text (commit subjects and
// bracket contents are free text).
void matchLongLine(benchmark::State& state) {
    matchOneLine(state, "  old 1a2b3c4 [" + run(state, 'x') + ": gone]");
}
BENCHMARK(matchLongLine)->RangeMultiplier(10)->Range(1'000, 10'000'000)->Complexity(benchmark::oN);

// One line whose first word is long: the matcher walks it byte by byte.
void matchLongName(benchmark::State& state) {
    matchOneLine(state, "  " + run(state, 'n') + " 1a2b3c4 [o/x: gone]");
}
BENCHMARK(matchLongName)->RangeMultiplier(10)->Range(1'000, 10'000'000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
