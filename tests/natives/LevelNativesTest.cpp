#include <gtest/gtest.h>
#include <fcntl.h>
#include <future>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "natives/LevelNatives.h"
#include "natives/NativeApiTable.h"
#include "tests/level/LevelTestSupport.h"
#include "tests/level/ProgrammeSignals.h"
#include "tests/level/TagFixtures.h"

using namespace LevelTest;

namespace
{
    // A native call as the bridge delivers it: two addresses, the name, then the script's arguments.
    struct Call
    {
        juce::Array<juce::var> values;

        Call (const char* name, std::initializer_list<juce::var> userArguments)
        {
            values.add ("0x1", "0x2", name);
            for (auto& v : userArguments)
                values.add (v);
        }

        juce::var run (Helpers& helpers) const
        {
            const juce::var::NativeFunctionArgs args ({}, values.getRawDataPointer(), values.size());
            auto* entry = NativeApi::find (values[2].toString());
            if (entry == nullptr || entry->handler == nullptr)
                return "no handler";
            if (NativeArgs::count (args) < entry->needs)
                return NativeApi::fewerValue (entry->fewer);
            return entry->handler (helpers, args);
        }
    };

    struct NativesFixture : public Fixture
    {
        Helpers helpers;
        NativesFixture() { helpers.level = &state; }
    };
}

TEST (LevelNatives, AreTheFirstTwoRowsOfTheTableAndAnswerFalseWithTooFewArguments)
{
    ASSERT_GE (NativeApi::table().size(), 2u);
    EXPECT_EQ (NativeApi::table()[0].handler, &LevelNatives::levelFileAnalyse);
    EXPECT_EQ (NativeApi::table()[1].handler, &LevelNatives::levelFileProcess);

    NativesFixture fixture;
    EXPECT_EQ (Call ("levelFileAnalyse", {}).run (fixture.helpers), juce::var (false));
    EXPECT_EQ (Call ("levelFileProcess", {}).run (fixture.helpers), juce::var (false));
    EXPECT_EQ (Call ("levelFileAnalyse", { "a.wav" }).run (fixture.helpers), juce::var (false));
    EXPECT_EQ (Call ("LEVELFILEPROCESS", { "a.wav", "b.wav" }).run (fixture.helpers), juce::var (false));
    EXPECT_TRUE (fixture.job.calls.isEmpty());

    // Without a level state there is nothing to work on.
    Helpers bare;
    EXPECT_EQ (Call ("levelFileAnalyse", { "a.wav", juce::var() }).run (bare), juce::var (false));
}

TEST (LevelNatives, AnalyseAndProcessWithScriptPathsAndSharedSettings)
{
    NativesFixture fixture;
    const auto in = fixture.sineFile ("in.wav", 2, 48000.0, 5.0, -30.0);
    ASSERT_TRUE (in.existsAsFile());

    // Backslashes and doubled separators reach the same file.
    const auto scriptIn = in.getFullPathName().replace ("/", "\\\\");
    const auto settings = object ({ { "AdjustTargetType", "lufs" }, { "AdjustTargetLevel", -20.0 } });
    const auto analysis = Call ("levelfileanalyse", { scriptIn, settings }).run (fixture.helpers);
    ASSERT_TRUE (analysis.isObject());
    EXPECT_NE (analysis.getDynamicObject(), settings.getDynamicObject());
    EXPECT_NEAR ((double) analysis["AdjustLevel_NoLimit"], 10.0, 0.1);
    EXPECT_EQ (settings.getDynamicObject()->getProperties().size(), 2);   // the settings are not changed

    const auto out = fixture.file ("out.wav");
    const auto processed = Call ("levelFileProcess", { scriptIn, out.getFullPathName().replace ("/", "//"), analysis }).run (fixture.helpers);
    EXPECT_EQ (processed.getDynamicObject(), analysis.getDynamicObject());
    EXPECT_NEAR ((double) Fixture().analyse (out)["LUFS"], -20.0, 0.1);

    // The error entry lands in the script's own settings object.
    const auto mp3Settings = object ({});
    Call ("levelFileProcess", { scriptIn, fixture.file ("out.mp3").getFullPathName(), mp3Settings }).run (fixture.helpers);
    EXPECT_EQ (mp3Settings["error"].toString(), "no write codec match found for file extension .mp3");

    // Missing input: false; a text file named .wav: an error naming why.
    EXPECT_EQ (Call ("levelFileAnalyse", { fixture.file ("none.wav").getFullPathName(), juce::var() }).run (fixture.helpers), juce::var (false));
    const auto text = fixture.file ("text.wav");
    text.replaceWithText ("hello");
    EXPECT_EQ (Call ("levelFileAnalyse", { text.getFullPathName(), juce::var() }).run (fixture.helpers)["error"].toString(),
               "cannot read this format");
}

// A FIFO given as a file would block the job for ever (and with it, quitting):
// refused at once, for reading and for writing alike.
TEST (LevelNatives, AFifoIsRefusedNotWaitedFor)
{
    NativesFixture fixture;
    const auto wav = fixture.sineFile ("in.wav", 2, 48000.0, 1.0, -20.0);
    ASSERT_TRUE (wav.existsAsFile());
    const auto fifo = fixture.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto w = wav.getFullPathName(), f = fifo.getFullPathName();

    const Call calls[] = {
        Call ("levelFileAnalyse", { f, juce::var() }),
        Call ("levelFileProcess", { f, fixture.file ("out.wav").getFullPathName(), object ({}) }),
        Call ("levelFileProcess", { w, f, object ({}) }),
    };

    for (auto& call : calls)
    {
        SCOPED_TRACE (call.values[2].toString() + " " + call.values[3].toString() + " " + call.values[4].toString());
        auto result = std::async (std::launch::async, [&] { return call.run (fixture.helpers); });

        if (result.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
        {
            ADD_FAILURE() << "still waiting on the FIFO";
            // Open and close both ends so the waiting call can return.
            ::close (::open (f.toRawUTF8(), O_RDWR | O_NONBLOCK));
        }
        EXPECT_EQ (result.get(), juce::var (false));
    }
}

// Cancel asked while a file is being measured or written: the native stops at
// the next block, answers "cancelled" and leaves no half-written copy behind
// (an earlier output of the same name stays as it was).
TEST (LevelNatives, StopWithinABlockOfACancelAndLeaveNoPartialOutput)
{
    NativesFixture fixture;
    const auto in = fixture.sineFile ("in.wav", 2, 48000.0, 10.0, -20.0);
    ASSERT_TRUE (in.existsAsFile());
    const auto out = fixture.file ("out.wav");
    out.replaceWithText ("earlier run");

    std::atomic<bool> cancel { false };
    fixture.helpers.shouldExit = [&cancel] { return cancel.load(); };
    int callsWhenCancelled = 0;
    fixture.job.evaluate = [&] (const juce::String&)
    {
        if (fixture.job.calls.size() == 4)
        {
            cancel = true;
            callsWhenCancelled = fixture.job.calls.size();
        }
    };

    const auto analysis = Call ("levelFileAnalyse", { in.getFullPathName(), object ({}) }).run (fixture.helpers);
    EXPECT_EQ (analysis["error"].toString(), "cancelled");
    EXPECT_FALSE (analysis.getDynamicObject()->hasProperty ("LUFS"));
    EXPECT_EQ (fixture.job.calls.size(), callsWhenCancelled);

    cancel = false;
    fixture.job.calls.clear();
    const auto props = object ({ { "AdjustLevel_NoLimit", 3.0 }, { "NeedLimiting", true } });
    const auto processed = Call ("levelFileProcess", { in.getFullPathName(), out.getFullPathName(), props }).run (fixture.helpers);
    EXPECT_EQ (processed["error"].toString(), "cancelled");
    EXPECT_EQ (fixture.job.calls.size(), callsWhenCancelled);
    EXPECT_EQ (out.loadFileAsString(), "earlier run");
    EXPECT_EQ (fixture.folder.getNumberOfChildFiles (juce::File::findFiles), 2);

    // The question belongs to the call: afterwards the state asks nobody.
    EXPECT_FALSE (fixture.state.stopRequested());
}

// A disk that fills up during the write (a file-size limit stands in for it):
// every output format ends with an error naming the output and the cause,
// never as a written copy, and an earlier output of the same name stays as it was.
TEST (LevelNatives, AFullDiskEndsWithAnErrorAndKeepsTheEarlierOutput)
{
    NativesFixture fixture;
    // Noise: every output format, Ogg included, needs far more than the limit.
    const auto s = whiteNoise (48000.0, 10.0);
    const auto in = fixture.file ("in.wav");
    ASSERT_TRUE (writeFile (in, s));

    rlimit before {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    for (auto* name : { "out.wav", "out.flac", "out.ogg" })
    {
        const auto out = fixture.file (name);
        out.replaceWithText ("earlier run");

        rlimit small = before;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
        const auto props = object ({ { "AdjustLevel_NoLimit", -3.0 } });
        const auto processed = Call ("levelFileProcess", { in.getFullPathName(), out.getFullPathName(), props }).run (fixture.helpers);
        ::setrlimit (RLIMIT_FSIZE, &before);

        EXPECT_EQ (processed["error"].toString(), "cannot write output file " + out.getFullPathName()
                                                   + ": file too large for the output folder") << name;
        EXPECT_FALSE (processed.getDynamicObject() != nullptr && processed.getDynamicObject()->hasProperty ("Output_LUFS")) << name;
        EXPECT_EQ (out.loadFileAsString(), "earlier run") << name;
        EXPECT_EQ (fixture.folder.getNumberOfChildFiles (juce::File::findFiles), 2) << name << ": a temporary file was left";
        out.deleteFile();
    }

    std::signal (SIGXFSZ, previousHandler);
}

// A recipe that hands a file to another program asks whether the engine's copies
// would leave its tags out: the file is not measured and nothing is reported.
TEST (LevelNatives, TagsOnlyTellsWhetherCopiesLeaveTheTagsOut)
{
    NativesFixture fixture;
    const auto plain = fixture.sineFile ("plain.wav", 2, 48000.0, 1.0, -20.0);
    ASSERT_TRUE (plain.existsAsFile());
    juce::MemoryBlock audio;
    ASSERT_TRUE (plain.loadFileAsData (audio));

    const auto hostile = fixture.file ("hostile.wav");
    const auto bytes = TagFixtures::withId3Chunk (audio, TagFixtures::titledBomb (64 * 1024 * 1024));
    ASSERT_TRUE (hostile.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto tagsOnly = object ({ { "TagsOnly", true } });
    EXPECT_EQ (Call ("levelFileAnalyse", { plain.getFullPathName(), tagsOnly }).run (fixture.helpers)["Input_Tags"].toString(), "kept");
    EXPECT_EQ (Call ("levelFileAnalyse", { hostile.getFullPathName(), tagsOnly }).run (fixture.helpers)["Input_Tags"].toString(), "left out");
    EXPECT_EQ (Call ("levelFileAnalyse", { fixture.file ("missing.wav").getFullPathName(), tagsOnly }).run (fixture.helpers),
               juce::var (false));
    EXPECT_EQ (Call ("levelFileAnalyse", { fixture.folder.getFullPathName(), tagsOnly }).run (fixture.helpers), juce::var (false));
    EXPECT_TRUE (fixture.job.calls.isEmpty()) << "no progress for a question about tags";
}
