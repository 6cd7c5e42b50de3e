#include "app/JuceModules.h"

// JUCE initialises Xlib's thread support and installs its X error handlers
// only in a standalone application (one made by START_JUCE_APPLICATION).
// Without them, any X error ends the test process: for example when JUCE asks
// about a window of another test process that has just closed, which happens
// when many GUI tests share one Xvfb. Marking the test binary as a standalone
// application before JUCE first connects gives the tests what the program has.
// Nothing in the tests calls createInstance.
namespace
{
    struct StandaloneForX11
    {
        StandaloneForX11()
        {
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        }
    };

    const StandaloneForX11 standaloneForX11;
}
