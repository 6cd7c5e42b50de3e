#include <gtest/gtest.h>

#include "tests/level/ProgrammeSignals.h"

using namespace LevelTest;

namespace
{
    double dialoguePercentage (const Signal& s)
    {
        Fixture fixture;
        const auto result = fixture.analyseSignal (s, object ({ { "DialogGate", true } }));
        return result["Dialog_percentage"];
    }
}

TEST (DialogueDetector, SpeechKeepsItsDialogueFlagsWhileMusicAndNoiseLoseThem)
{
    if (! haveTool ("espeak-ng"))
        GTEST_SKIP() << "espeak-ng is not installed";

    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();

    for (double rate : { 48000.0, 44100.0, 32000.0 })
    {
        SCOPED_TRACE (rate);
        const auto spoken = speech (folder, rate);
        ASSERT_GT (spoken.length(), (size_t) (20.0 * rate));

        const double speechShare = dialoguePercentage (spoken);
        const double musicShare = dialoguePercentage (music (rate, 40.0));
        const double noiseShare = dialoguePercentage (whiteNoise (rate, 30.0));
        std::cout << "dialogue at " << rate << " Hz: speech " << speechShare << " %, music " << musicShare
                  << " %, noise " << noiseShare << " %\n";

        EXPECT_GT (speechShare, 70.0);
        EXPECT_LT (musicShare, 35.0);
        EXPECT_LT (noiseShare, 35.0);
    }

    folder.deleteRecursively();
}

// Without the switch, or at a rate the detector does not handle, every filed block counts as
// dialogue. A gate switched on at such a rate never ran, so however long the programme, its
// dialogue is not reliable; with the switch off the dialogue measure is the channel energy as
// asked. Where the gate ran it is reliable over enough programme with enough speech, and only
// then does a dialogue target take the dialogue loudness rather than the programme's.
TEST (DialogueDetector, AbsentOrOffKeepsEveryRecordFlaggedButAGateThatCouldNotRunIsNotReliable)
{
    struct Case { const char* name; double rate; bool gate; bool reliable; };
    const Case cases[] { { "96 kHz, gate on", 96000.0, true, false }, { "48 kHz, gate off", 48000.0, false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture fixture;
        const auto result = fixture.analyseSignal (whiteNoise (c.rate, 125.0), object ({ { "DialogGate", c.gate } }), "noise.wav", 16);
        EXPECT_DOUBLE_EQ ((double) result["Dialog_percentage"], 100.0);
        EXPECT_EQ ((bool) result["Dialog_reliable"], c.reliable);
    }

    if (! haveTool ("espeak-ng"))
        GTEST_SKIP() << "espeak-ng is not installed: no cases with speech";

    // Quiet speech, then loud music, once (too short to rely on) or over and over past two
    // minutes: the dialogue is far quieter than the programme.
    Fixture fixture;
    const auto spoken = speech (fixture.folder, 48000.0);
    ASSERT_GT (spoken.length(), (size_t) 48000);
    const auto bed = music (48000.0, 30.0);
    Signal once (1, 48000.0);
    for (auto v : spoken.channels[0])
        once.channels[0].push_back (0.2f * v);
    once.channels[0].insert (once.channels[0].end(), bed.channels[0].begin(), bed.channels[0].end());
    ASSERT_LT (once.length(), (size_t) (120.0 * 48000.0));
    Signal repeated (1, 48000.0);
    while (repeated.length() < (size_t) (125.0 * 48000.0))
        repeated.channels[0].insert (repeated.channels[0].end(), once.channels[0].begin(), once.channels[0].end());

    const struct { const char* name; const Signal& programme; bool reliable; } programmes[] {
        { "shorter than two minutes", once, false }, { "over two minutes", repeated, true } };
    for (const auto& p : programmes)
    {
        SCOPED_TRACE (p.name);
        const auto result = fixture.analyseSignal (p.programme, object ({ { "DialogGate", true }, { "AdjustTargetType", "LUFS_Dialog" },
                                                                          { "AdjustTargetLevel", -23.0 } }), "programme.wav", 16);
        EXPECT_GT ((double) result["Dialog_percentage"], 30.0);
        EXPECT_EQ ((bool) result["Dialog_reliable"], p.reliable);
        ASSERT_GT (std::abs ((double) result["LUFS_Dialog"] - (double) result["LUFS"]), 3.0) << "the fixture does not tell the two apart";
        EXPECT_NEAR ((double) result["AdjustLevel_NoLimit"], -23.0 - (double) result[p.reliable ? "LUFS_Dialog" : "LUFS"], 1e-6);
    }
}

// With the detector on, record indices start at 1; either way a gating block is filed
// every 10 records counted from the first (sub-blocks 10, 20, ... with the detector on).
TEST (DialogueDetector, DialogueGatingShiftsRecordIndicesByOne)
{
    for (bool gate : { false, true })
    {
        LevelProcessor processor;
        auto& meter = processor.getMeter();
        meter.dialogueEnabled = gate;
        processor.prepare (1, 48000, 24);
        std::vector<float> block (1024, 0.1f);
        for (int i = 0; i < 40; ++i)
            meter.processBlock (block.data());

        EXPECT_NE (meter.getHistory().find (gate ? 1 : 0), nullptr);
        EXPECT_EQ (meter.getHistory().find (gate ? 0 : -1), nullptr);
        const int last = gate ? 50 : 49;
        const auto* filed = meter.getHistory().find (last);
        ASSERT_NE (filed, nullptr);
        EXPECT_NE (filed->momentaryBin, SubBlockRecord::noBin);
        EXPECT_EQ (meter.getHistory().find (last + 1)->momentaryBin, SubBlockRecord::noBin);
    }
}

TEST (DialogueDetector, FftMatchesTheDiscreteTransform)
{
    for (const int n : { 2, 16, 1024 })
    {
        SCOPED_TRACE (n);
        std::vector<double> re ((size_t) n), im ((size_t) n, 0.0);
        for (int i = 0; i < n; ++i)
            re[(size_t) i] = std::sin (0.3 * i) + 0.5 * std::cos (1.7 * i);
        const auto input = re;

        DialogueDetector::fft (re.data(), im.data(), n);

        for (int k = 0; k < n; ++k)
        {
            double sr = 0.0, si = 0.0;
            for (int i = 0; i < n; ++i)
            {
                sr += input[(size_t) i] * std::cos (2.0 * M_PI * k * i / n);
                si -= input[(size_t) i] * std::sin (2.0 * M_PI * k * i / n);
            }
            ASSERT_NEAR (std::hypot (re[(size_t) k], im[(size_t) k]), std::hypot (sr, si), 1e-9 * n) << "bin " << k;
        }
    }
}
