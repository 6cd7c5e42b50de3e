#include "app/CuvantrelApplication.h"

// The command line given at launch or handed over by a second launch.

void CuvantrelApplication::handleCommandLine (const juce::String& text)
{
    commandLine = text;
}
