#pragma once

#include <string>
#include <vector>

#include "git_interface.h"

// The lines that tell the user where the work of each branch Git refused
// is, in the evidence's order: one for each branch that has an
// explanation, none for a branch whose tip is in HEAD's history (Git
// refused it for another reason, which it said). `current` is the
// checked-out branch, empty when none is.
std::vector<std::string> whereWorkIs(const WorkEvidence& evidence, const std::string& current);
