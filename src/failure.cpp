#include "failure.h"

Failure Failure::because(std::string text) {
    Failure failure;
    failure.failed_ = true;
    failure.text_ = std::move(text);
    return failure;
}

Failure Failure::around(std::string_view format, const Failure& cause) {
    constexpr std::string_view placeholder = "%w";
    std::string text;
    for (std::size_t at = 0;;) {
        const std::size_t hit = format.find(placeholder, at);
        text.append(format.substr(at, hit - at));
        if (hit == std::string_view::npos) break;
        text.append(cause.text());
        at = hit + placeholder.size();
    }
    return because(std::move(text));
}
