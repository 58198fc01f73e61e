/*
 * Finishes joined parts as one string, ready for a single write.
 */
#include "console.h"

#include "text.h"

std::string lineOf(std::initializer_list<std::string_view> parts) {
    return joined(parts) + '\n';
}
