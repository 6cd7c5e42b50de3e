#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "core/platform/ToolProcess.h"
#include "tests/support/TestTime.h"

namespace
{
    struct Ring
    {
        std::array<juce::String, 32> slots;
        juce::AbstractFifo fifo { 32 };
        ToolOutputRing ring { slots, fifo };
    };

    // Runs /bin/sh -c script to its end and answers its whole output.
    juce::String runShell (const juce::String& script, ToolProcess& process, Ring* ring = nullptr)
    {
        juce::MemoryBlock output;
        EXPECT_TRUE (process.start ("/bin/sh", { "-c", script }, ring != nullptr ? &ring->ring : nullptr, &output));

        EXPECT_TRUE (TestTime::waitFor ([&] { return ! process.isRunning(); }, 20000, 5)) << script;

        process.finishOutput (500);
        return output.toString();
    }
}

TEST (ToolProcess, ChildGetsOnlyItsThreeStreamsAndDefaultSignals)
{
    // A descriptor this program opened without close-on-exec must not reach the tool.
    const int stray = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (stray, 3);

    ToolProcess process;
    const auto fds = runShell ("for n in 0 1 2 " + juce::String (stray) + "; do [ -e /proc/$$/fd/$n ] && printf '%s ' $n; done; true", process);
    ::close (stray);
    EXPECT_EQ (fds, "0 1 2 ");

    // The program ignores SIGPIPE; the tool must not inherit that, or a
    // pipeline's writer would complain instead of ending quietly.
    ToolProcess pipeline;
    EXPECT_EQ (runShell ("yes | head -n 1", pipeline), "y\n");
    EXPECT_EQ (pipeline.getExitStatus(), 0);
}

TEST (ToolProcess, ReportsExitStatusOrSignal)
{
    ToolProcess exits;
    runShell ("exit 3", exits);
    EXPECT_EQ (exits.getExitStatus(), 3);
    EXPECT_FALSE (exits.wasEndedBySignal());
    EXPECT_TRUE (exits.failed);

    ToolProcess killed;
    runShell ("kill -TERM $$", killed);
    EXPECT_EQ (killed.getExitStatus(), 15);
    EXPECT_TRUE (killed.wasEndedBySignal());
    EXPECT_TRUE (killed.failed);

    ToolProcess fine;
    EXPECT_EQ (runShell ("printf 'x'", fine), "x");
    EXPECT_FALSE (fine.failed);
}

TEST (ToolProcess, StartFailureIsReported)
{
    ToolProcess missing;
    juce::MemoryBlock output;
    EXPECT_FALSE (missing.start ("/nonexistent/tool", {}, nullptr, &output));
    EXPECT_EQ (missing.getStartError(), "No such file or directory");
    EXPECT_FALSE (missing.isRunning());

    ToolProcess folder;
    EXPECT_FALSE (folder.start ("/tmp", {}, nullptr, &output));
    EXPECT_EQ (folder.getStartError(), "Permission denied");
}

TEST (ToolProcess, WritingToAnEndedToolIsDropped)
{
    ToolProcess process;
    runShell ("exit 0", process);

    EXPECT_FALSE (process.writeInput ("y\n", 2));

    // Still alive and able to run the next tool.
    ToolProcess next;
    EXPECT_EQ (runShell ("echo next", next), "next\n");
}

TEST (ToolProcess, StopEscalatesToSigkillAfterTheBound)
{
    // The output buffer belongs to the reader until the end: the tool says it is ready in a file.
    const auto ready = juce::File::createTempFile ("ready");
    ToolProcess process;
    juce::MemoryBlock output;
    ASSERT_TRUE (process.start ("/bin/sh", { "-c", "trap '' TERM; touch '" + ready.getFullPathName()
                                                   + "'; while true; do sleep 0.05; done" }, nullptr, &output));

    EXPECT_TRUE (TestTime::waitFor ([&] { return ready.exists(); }, 20000, 5));
    ready.deleteFile();

    const double start = juce::Time::getMillisecondCounterHiRes();
    process.stop (300);
    const double took = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_FALSE (process.isRunning());
    EXPECT_EQ (process.getExitStatus(), 9);
    EXPECT_GE (took, 250.0);
    process.finishOutput (500);
}

TEST (ToolProcess, OutputHeldByAGrandchildEndsWithinTheBound)
{
    // The grandchild holds the output until the test lets it go (or ten minutes
    // pass): the run has ended while it still lives.
    const auto folder = juce::File::createTempFile ("grandchild");
    ASSERT_TRUE (folder.createDirectory());
    const auto release = folder.getChildFile ("release"), finished = folder.getChildFile ("finished");
    ToolProcess process;
    EXPECT_EQ (runShell ("(i=0; while [ ! -e '" + release.getFullPathName() + "' ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i+1)); done; touch '"
                         + finished.getFullPathName() + "') & echo parent done", process), "parent done\n");
    EXPECT_FALSE (finished.exists());

    release.create();
    EXPECT_TRUE (TestTime::waitFor ([&] { return finished.exists(); }, 20000));
    folder.deleteRecursively();
}

TEST (ToolProcess, RingGetsTextAndDropsWhatDoesNotFit)
{
    Ring r;
    for (int i = 0; i < 40; ++i)
        onToolOutput (&r.ring, nullptr, "ab", 2);

    EXPECT_EQ (r.fifo.getNumReady(), 31);
    EXPECT_EQ (r.ring.drain(), juce::String::repeatedString ("ab", 31));
    EXPECT_EQ (r.ring.drain(), "");

    // The buffer keeps every byte; the ring's text stops at a zero byte.
    juce::MemoryBlock buffer;
    onToolOutput (&r.ring, &buffer, "x\0y", 3);
    EXPECT_EQ (buffer, juce::MemoryBlock ("x\0y", 3));
    EXPECT_EQ (r.ring.drain(), "x");

    onToolOutput (nullptr, nullptr, "ignored", 7);   // both targets optional
}

TEST (ToolProcess, SplitCharactersReachTheRingWhole)
{
    const char* const euro = "\xe2\x82\xac";            // three bytes
    const char* const note = "\xf0\x9f\x8e\xb5";        // four bytes
    const std::string bytes = std::string ("a") + euro + note + "z";
    const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    // Every way of cutting the bytes in two gives the same text.
    for (size_t cut = 0; cut <= bytes.size(); ++cut)
    {
        Ring r;
        Utf8ChunkSplitter splitter;
        juce::MemoryBlock complete;

        for (auto part : { bytes.substr (0, cut), bytes.substr (cut) })
        {
            splitter.take (part.data(), part.size(), complete);
            onToolOutput (&r.ring, nullptr, static_cast<const char*> (complete.getData()), complete.getSize());
        }
        splitter.flush (complete);
        onToolOutput (&r.ring, nullptr, static_cast<const char*> (complete.getData()), complete.getSize());

        EXPECT_EQ (r.ring.drain(), text) << "cut at " << cut;
    }

    // Invalid bytes become U+FFFD; an unfinished character at the very end too.
    EXPECT_EQ (decodeUtf8Lenient ("a\xff\xc0\x80z", 5), juce::String (juce::CharPointer_UTF8 ("a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz")));
    EXPECT_EQ (decodeUtf8Lenient ("\xed\xa0\x80", 3), juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd")));  // a surrogate
    EXPECT_EQ (decodeUtf8Lenient ("ok\xe2\x82", 4), juce::String (juce::CharPointer_UTF8 ("ok\xef\xbf\xbd\xef\xbf\xbd")));
}

TEST (ToolProcess, LaunchSplitsTheArgumentTextAtTheSeparator)
{
    const struct { const char* text; const char* expected; } cases[] = {
        { "", "[]" },
        { "one", "[one]" },
        { "a b_CUVANTREL_PLACEHOLDER_c", "[a b][c]" },
        { "_CUVANTREL_PLACEHOLDER_", "[][]" },
    };

    for (auto& c : cases)
    {
        ToolProcess process;
        juce::MemoryBlock output;
        const juce::String script = juce::String ("for a in \"$@\"; do printf '[%s]' \"$a\"; done") + toolArgumentSeparator + "sh";
        ASSERT_TRUE (launchToolProcess (process, "/bin/sh", "-c" + juce::String (toolArgumentSeparator) + script
                                                             + toolArgumentSeparator + c.text, &output, nullptr));
        EXPECT_TRUE (TestTime::waitFor ([&] { return ! process.isRunning(); }, 20000, 5)) << c.text;
        process.finishOutput (500);
        EXPECT_EQ (output.toString(), c.expected) << c.text;
    }
}
