// The cost of parsing a selection: the longest line the program reads
// (1 MiB) made of overlapping ranges, against a long list of branches.

#include <benchmark/benchmark.h>

#include <string>

#include "line_reader.h"
#include "selection.h"

namespace {

// `1-19000,` repeated up to the longest line the program takes.
std::string overlappingRanges() {
    const std::string piece = "1-19000,";
    std::string line;
    while (line.size() + piece.size() <= maxLineLength) line += piece;
    return line;
}

void parseLongSelection(benchmark::State& state) {
    const std::string line = overlappingRanges();
    for (auto _ : state) benchmark::DoNotOptimize(parseSelection(line, 20'000));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(parseLongSelection)->Unit(benchmark::kMillisecond)->Iterations(1);

// "all" against growing lists: the cost of the result alone.
void parseAll(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseSelection("all", state.range(0)));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(parseAll)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
