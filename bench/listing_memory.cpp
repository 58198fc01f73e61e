// Peak memory of reading a million-line listing, beside the listing's size.

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "gone_listing.h"

namespace {

// The high-water mark of the whole process so far; it never falls when memory is freed, so two
// readings show only growth beyond the earlier peak.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The number appears twice, so a line takes 75 bytes for 0 and 85 for 999999; the total size has
// to be summed, not multiplied.
std::string listingLine(int i) {
    return "  feature/topic-" + std::to_string(i) + " 1a2b3c4d [origin/feature/topic-" + std::to_string(i) +
           ": gone] Merge the change\n";
}

}  // namespace

int main() {
    // Sized first, so that building the listing leaves no peak of its own.
    std::size_t size = 0;
    for (int i = 0; i < 1'000'000; ++i) size += listingLine(i).size();
    std::string listing;
    listing.reserve(size);
    for (int i = 0; i < 1'000'000; ++i) listing += listingLine(i);
    const long beforeKilobytes = peakKilobytes();
    // The returned vector dies with this statement, but the peak still counts what it took, so the
    // second reading can come after it.
    const std::size_t gone = parseGoneBranches(listing).size();
    const long afterKilobytes = peakKilobytes();
    std::printf("listing: %zu lines, %.1f MB; gone branches: %zu\n", static_cast<std::size_t>(1'000'000),
                static_cast<double>(listing.size()) / 1e6, gone);
    std::printf("peak RSS with the listing alone: %.1f MB; after parsing: %.1f MB; growth: %.2f x the listing\n",
                static_cast<double>(beforeKilobytes) / 1e3, static_cast<double>(afterKilobytes) / 1e3,
                static_cast<double>(afterKilobytes - beforeKilobytes) * 1e3 / static_cast<double>(listing.size()));
}
