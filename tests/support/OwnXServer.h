#pragma once

#include <juce_core/juce_core.h>
#include <sys/types.h>

/**
    An X server (Xvfb) of a test's own, for a test that presses keys or moves
    the pointer: on the display the other tests share, those would reach their
    windows, and their focus changes would reach this test's. While it lives,
    DISPLAY in this process names it, so the programs the test starts (the
    application, xdotool, import) use it; this process's own connection stays
    where it was. It has the window-manager atoms a desktop has. One at a time;
    the test's thread.
*/
class OwnXServer
{
public:
    OwnXServer() = default;
    ~OwnXServer();                       // stops the server, gives DISPLAY back

    /** Starts the server and waits until it listens; false when it did not start. */
    bool start (int width = 1600, int height = 1000);

    juce::String displayName() const     { return display; }

    /** Stops or continues the server. While it is stopped a client hangs in its
        next round trip to it, as with a server that stalls. */
    void freeze (bool frozen);

    /** What the server wrote to its standard error (why it did not start). */
    juce::String serverLog() const       { return log.loadFileAsString(); }

private:
    pid_t pid = -1;
    juce::String display, previousDisplay;
    bool hadDisplay = false;
    juce::File log;

    JUCE_DECLARE_NON_COPYABLE (OwnXServer)
};
