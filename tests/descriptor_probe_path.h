#pragma once

// Where the build put the program that shows what a child was handed, or
// empty where this machine cannot run it (a cross build). It lives in a
// file of its own: the path names the build folder, and the large test
// files stay the same in every clone, so a compiler cache can share them.
extern const char* const descriptorProbePath;
