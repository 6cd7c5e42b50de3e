#include "app/CuvantrelApplication.h"

JUCE_CREATE_APPLICATION_DEFINE (CuvantrelApplication)

int main (int argc, char* argv[])
{
    // The role comes before the application object: a launch that hands its
    // arguments over never opens the running instance's log or stores.
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    if (arguments[0] != "--juce-gtkwebkitfork-child")
        if (const auto exitCode = CuvantrelApplication::claimInstance (arguments); exitCode >= 0)
            return exitCode;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
