#include <gtest/gtest.h>

// Each scenario starts its own X server and application (GuiRig); the test
// process itself opens no window.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
