// Checks what goneByRefs makes of any ref listing: only listed branches,
// in the order listed, and for each one a record at the start of a line
// that names it with Git's "[gone]". The first line of the input holds the
// listed names, separated by spaces; the rest is the listing.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ref_listing.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    std::vector<std::string> listed;
    for (const std::string_view name : split(input.substr(0, lineEnd), ' ')) listed.emplace_back(name);
    const std::string_view listing = input.substr(std::min(lineEnd + 1, input.size()));
    const std::vector<std::string> gone = goneByRefs(listed, listing);

    std::size_t next = 0;
    for (const std::string& name : gone) {
        while (next < listed.size() && listed[next] != name) ++next;
        if (next == listed.size()) std::abort();
        ++next;
        // A gone branch's record is in the listing as Git writes it.
        const std::string head = "refs/heads/" + name + '\0' + "[gone]" + '\0';
        std::size_t at = listing.find(head);
        while (at != std::string_view::npos && at != 0 && listing[at - 1] != '\n') at = listing.find(head, at + 1);
        if (at == std::string_view::npos) std::abort();
    }
    return 0;
}
