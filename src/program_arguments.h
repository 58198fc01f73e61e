#pragma once

#include <string>
#include <vector>

// The program's command-line arguments as UTF-8, without its own name.
std::vector<std::string> programArguments(int argc, char** argv);
