#include <gtest/gtest.h>
#include "app/JuceModules.h"

// JUCE's message and GUI subsystems start once for the whole test binary, so
// code with timers and components runs under CTest (under Xvfb for windows).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
