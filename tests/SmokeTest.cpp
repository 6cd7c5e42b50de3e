/*
 * Checks that the script API table holds exactly 113 entries.
 */
#include <gtest/gtest.h>
#include "natives/NativeApiTable.h"
TEST (NativeApiTable, HoldsEveryName) { EXPECT_EQ ((int) NativeApi::table().size(), 113); }
