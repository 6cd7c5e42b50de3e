#include <cstdlib>
#include <gtest/gtest.h>
#include "app/JuceModules.h"

// Every test process gets a fresh, temporary HOME, so nothing touches the
// user's data folder. JUCE's message and GUI subsystems start once for the
// whole binary, so timers and components run under CTest (under Xvfb for windows).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    char home[] = "/tmp/cuvantrel-test-home-XXXXXX";
    if (::mkdtemp (home) == nullptr)
        return 1;
    ::setenv ("HOME", home, 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
