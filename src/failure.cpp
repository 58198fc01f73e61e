/*
 * Marks failure by a flag apart from the text, so an empty message still counts as failed.
 */
#include "failure.h"

Failure Failure::because(std::string text) {
    Failure failure;
    failure.failed_ = true;
    failure.text_ = std::move(text);
    return failure;
}
