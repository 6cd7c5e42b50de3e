/*
 * Runs the built level_tool binary as a child process and checks its exit codes and the JSON it
 * prints. Both tests use it: one runs it directly, and the other runs it inside a namespace with a
 * small temporary disk.
 */
#include <gtest/gtest.h>

#include "tests/level/LevelTestSupport.h"

using namespace LevelTest;

namespace
{
    juce::StringArray toolCommand (const juce::StringArray& args)
    {
        // The tool's path comes from the build directory macro, so the binary must have been built
        // first.
        juce::StringArray command { juce::String (CUVANTREL_BINARY_DIR) + "/tools/level_tool" };
        command.addArray (args);
        return command;
    }

    juce::String run (const juce::StringArray& command, int& exitCode)
    {
        juce::ChildProcess process;
        // If the start fails, the result is an empty string and exitCode stays as the caller set
        // it; the tests preset it to -1.
        if (! process.start (command, juce::ChildProcess::wantStdOut))
            return {};
        // Output is read to the end before waiting, so the process cannot stall on a full pipe.
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        exitCode = (int) process.getExitCode();
        return output;
    }

    juce::String runTool (const juce::StringArray& args, int& exitCode)
    {
        return run (toolCommand (args), exitCode);
    }
}

TEST (LevelTool, AnalysesAndNormalisesFromTheCommandLine)
{
    Fixture fixture;
    const auto in = fixture.sineFile ("in.wav", 2, 48000.0, 5.0, -26.0);
    ASSERT_TRUE (in.existsAsFile());
    const auto out = fixture.file ("out.wav");

    int code = -1;
    const auto analysis = juce::JSON::parse (runTool ({ "analyse", in.getFullPathName(), "{\"AdjustTargetType\":\"LUFS\"}" }, code));
    EXPECT_EQ (code, 0);
    ASSERT_TRUE (analysis.isObject());
    // The analysis is expected to print exactly 43 properties.
    EXPECT_EQ (analysis.getDynamicObject()->getProperties().size(), 43);
    EXPECT_NEAR ((double) analysis["LUFS"], -26.0, 0.1);
    EXPECT_TRUE (analysis["RMS_Max"].isVoid());     // minus infinity is printed as null

    runTool ({ "normalise", in.getFullPathName(), out.getFullPathName(), "{\"AdjustTargetType\":\"LUFS\",\"AdjustTargetLevel\":-20}" }, code);
    EXPECT_EQ (code, 0);
    // A fresh Fixture measures the written file on its own state.
    EXPECT_NEAR ((double) Fixture().analyse (out)["LUFS"], -20.0, 0.1);

    const auto failed = juce::JSON::parse (runTool ({ "process", in.getFullPathName(), fixture.file ("x.mp3").getFullPathName() }, code));
    EXPECT_EQ (code, 1);
    EXPECT_EQ (failed["error"].toString(), "no write codec match found for file extension .mp3");

    runTool ({ "analyse" }, code);
    // Running without enough arguments exits with 2, which is different from the 1 returned on a
    // processing error.
    EXPECT_EQ (code, 2);
}

// A copy that fills its disk fails with the cause. The disk is a small tmpfs in
// a mount namespace of the tool's own (needs user namespaces; skipped without them).
TEST (LevelTool, ACopyOnAFullDiskSaysNoSpaceIsLeft)
{
    Fixture fixture;
    const auto in = fixture.sineFile ("in.wav", 2, 48000.0, 5.0, -20.0);
    ASSERT_TRUE (in.existsAsFile());
    const auto disk = fixture.file ("disk");
    ASSERT_TRUE (disk.createDirectory());
    const auto out = disk.getChildFile ("out.wav");

    // The tool runs as the shell's arguments, with the small disk mounted on the folder.
    const juce::StringArray onSmallDisk { "unshare", "-rm", "sh", "-c",
                                          "mount -t tmpfs -o size=256k tmpfs \"$0\" && exec \"$@\"",
                                          disk.getFullPathName() };
    int code = -1;
    auto probe = onSmallDisk;
    probe.addArray ({ "echo", "mounted" });
    // The probe runs echo in place of the tool. If "mounted" does not come back, the namespace or
    // mount is unavailable and the test is skipped.
    if (run (probe, code).trim() != "mounted")
        GTEST_SKIP() << "no mount namespace for a small disk here";

    auto command = onSmallDisk;
    // The tool's arguments follow the shell script. In the script, "$0" is the disk path and "$@"
    // is the tool command, which exec runs.
    command.addArray (toolCommand ({ "process", in.getFullPathName(), out.getFullPathName(), "{\"AdjustLevel_NoLimit\":-3}" }));
    const auto result = juce::JSON::parse (run (command, code));
    EXPECT_EQ (code, 1);
    EXPECT_EQ (result["error"].toString(), "cannot write output file " + out.getFullPathName() + ": no space left on device");
    // A failed write must not report any output loudness.
    EXPECT_FALSE (result.getDynamicObject() != nullptr && result.getDynamicObject()->hasProperty ("Output_LUFS"));
}
