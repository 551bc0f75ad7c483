#include "IntegerText.h"

#include <gtest/gtest.h>

TEST(IntegerText, Smoke) { EXPECT_EQ(tovel::ParseIntegerText("4"), 4); }
