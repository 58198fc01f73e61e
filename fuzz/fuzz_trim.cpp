// Checks trimming against an independent UTF-8 decoder: what it removes is
// whole White_Space code points, what it keeps is a piece of the input
// that starts and ends with something else, and trimming twice changes
// nothing.

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "text.h"

namespace {

struct CodePoint {
    std::uint32_t value;
    std::size_t length;
};

// The code point at the start of `text`, when a valid UTF-8 sequence
// (shortest form, no surrogates, at most U+10FFFF) stands there.
std::optional<CodePoint> decodeFirst(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) return CodePoint{lead, 1};
    if ((lead & 0xE0) == 0xC0) { length = 2; value = lead & 0x1Fu; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; value = lead & 0x0Fu; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; value = lead & 0x07u; minimum = 0x10000; }
    else return std::nullopt;
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        value = value << 6 | (byte(i) & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return CodePoint{value, length};
}

bool isWhiteSpace(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Whether `text` decodes, from its start, into white space alone.
bool allWhiteSpace(std::string_view text) {
    while (!text.empty()) {
        const std::optional<CodePoint> c = decodeFirst(text);
        if (!c || !isWhiteSpace(c->value)) return false;
        text.remove_prefix(c->length);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view kept = trim(input);
    if (kept.data() < input.data() || kept.data() + kept.size() > input.data() + input.size()) std::abort();
    const auto start = static_cast<std::size_t>(kept.data() - input.data());
    if (!allWhiteSpace(input.substr(0, start))) std::abort();
    if (!allWhiteSpace(input.substr(start + kept.size()))) std::abort();
    if (trim(kept) != kept) std::abort();
    // What is kept does not start with white space.
    if (const std::optional<CodePoint> first = decodeFirst(kept); first && isWhiteSpace(first->value)) std::abort();
    // Nor end with it: no whole white space sequence stands at the end.
    for (std::size_t length = 1; length <= 3 && length <= kept.size(); ++length) {
        const std::string_view tail = kept.substr(kept.size() - length);
        const std::optional<CodePoint> last = decodeFirst(tail);
        if (last && last->length == length && isWhiteSpace(last->value)) std::abort();
    }
    return 0;
}
