#include <gtest/gtest.h>
#include <csignal>

#include "tests/support/GuiRig.h"
#include "tests/support/TestTime.h"

// Quitting ends the process in bounded time even when the message thread never
// comes back to read the quit request.
TEST (Shutdown, SigtermEndsTheApplicationWhoseMessageThreadIsStuck)
{
    GuiRig rig ({});
    ASSERT_TRUE (rig.start());

    // With the X server stopped, the message thread hangs in its next round trip
    // (the UI map reads window properties every 100 ms) and never sees the signal's flag.
    rig.freezeServer (true);
    juce::Thread::sleep (TestTime::ms (1000));   // time to reach it; the checks below hold either way
    ::kill (rig.process().processId(), SIGTERM);

    // The watchdog ends it; the wait is a generous bound, not a measurement.
    const bool ended = rig.process().waitForExit (40000);
    rig.freezeServer (false);

    ASSERT_TRUE (ended) << "still running 40 s after SIGTERM";
    EXPECT_EQ (rig.process().exitStatus(), 0);
    EXPECT_TRUE (rig.log().trimEnd().endsWith ("close session")) << rig.log();
}
