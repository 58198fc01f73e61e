#include "failure.h"

#include <gtest/gtest.h>

namespace {

TEST(Failure, EmptyMeansSuccess) {
    EXPECT_FALSE(Failure{});
    const Failure failure = Failure::because("");
    EXPECT_TRUE(failure);
    EXPECT_EQ(failure.text(), "");
}

TEST(Failure, KeepsItsTextAsGiven) {
    // Texts are data: nothing in them is read as a placeholder.
    EXPECT_EQ(Failure::because("git log --format=%w failed: %s").text(), "git log --format=%w failed: %s");
}

}  // namespace
