#include "app/CuvantrelApplication.h"
#include "app/FontListSetup.h"
#include "app/QuitWatchdog.h"

JUCE_CREATE_APPLICATION_DEFINE (CuvantrelApplication)

int main (int argc, char* argv[])
{
    // The role comes before the application object: a launch that hands its
    // arguments over never opens the running instance's log or stores.
    juce::StringArray arguments;
    arguments.ensureStorageAllocated (argc);
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;

    // JUCE's own child process for web views needs its arguments as they came.
    if (arguments[0] == "--juce-gtkwebkitfork-child")
        return juce::JUCEApplicationBase::main (argc, (const char**) argv);

    if (const auto exitCode = CuvantrelApplication::claimInstance (arguments); exitCode >= 0)
        return exitCode;

    makeJuceFontListEmpty();

    // Lives until JUCE's main has shut the application down and deleted it.
    QuitWatchdog watchdog;

    // JUCE joins its arguments into one text in time that grows with the square
    // of their number; the application takes them from here, JUCE gets the
    // program's name alone.
    CuvantrelApplication::setLaunchArguments (std::move (arguments));
    return juce::JUCEApplicationBase::main (1, (const char**) argv);
}
