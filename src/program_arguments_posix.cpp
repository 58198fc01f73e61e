/*
 * Copies the argument bytes unconverted.
 */
#include "program_arguments.h"

std::vector<std::string> programArguments(int argc, char** argv) {
    // The braces select vector's iterator-range constructor; argc 3 gives two strings.
    return {argv + 1, argv + argc};
}
