#include <gtest/gtest.h>

#include <random>

#include "tests/level/LevelTestSupport.h"

using namespace LevelTest;

namespace
{
    const char* const speechText =
        "Good evening, and welcome to the programme. Tonight we talk to three people who changed the way "
        "their town thinks about water. The first of them, a retired engineer, noticed twenty years ago that "
        "the old canal was losing more than it carried. She wrote letters, she knocked on doors, and in the end "
        "she persuaded the council to listen. Our second guest is a teacher who turned the whole story into a "
        "project for her pupils. They measured, they counted, and they drew maps of every pipe and every leak. "
        "And our third guest? He simply asked why nobody had done anything, and then he did it himself. "
        "Stay with us. After the news we will hear what each of them has to say, and what they think should "
        "happen next, before the summer comes and the canal runs dry once more.";

    bool haveTool (const juce::String& name)
    {
        juce::ChildProcess which;
        return which.start ("which " + name) && which.readAllProcessOutput().trim().isNotEmpty();
    }

    bool run (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command))
            return false;
        process.readAllProcessOutput();
        return process.waitForProcessToFinish (120000) && process.getExitCode() == 0;
    }

    // Speech from espeak-ng, at the rate asked for (the detector handles 32, 44.1 and 48 kHz).
    Signal speech (const juce::File& folder, double rate)
    {
        const auto raw = folder.getChildFile ("speech-raw.wav");
        if (! run ({ "espeak-ng", "-v", "en", "-s", "160", "-w", raw.getFullPathName(), speechText }))
            return Signal (0, rate);

        const auto spoken = readFile (raw);
        Signal s (1, rate);
        // Linear interpolation is enough here: the detector works below 8 kHz.
        const double step = spoken.rate / rate;
        const auto& in = spoken.channels[0];
        for (double pos = 0.0; pos + 1.0 < (double) in.size(); pos += step)
        {
            const auto i = (size_t) pos;
            const double frac = pos - (double) i;
            s.channels[0].push_back ((float) ((1.0 - frac) * in[i] + frac * in[i + 1]));
        }
        return s;
    }

    // Chords with harmonics over a steady beat: 120 bpm, a new chord every bar.
    Signal music (double rate, double seconds)
    {
        Signal s (2, rate);
        const double chords[][3] { { 261.63, 329.63, 392.0 }, { 220.0, 261.63, 329.63 },
                                   { 174.61, 220.0, 261.63 }, { 196.0, 246.94, 293.66 } };
        std::mt19937 random (7);
        std::uniform_real_distribution<double> noise (-1.0, 1.0);
        const auto n = (size_t) (seconds * rate);

        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / rate;
            const auto& chord = chords[(size_t) (t / 2.0) % 4];
            double v = 0.0;
            for (double f : chord)
                for (int h = 1; h <= 4; ++h)
                    v += 0.05 / h * std::sin (2.0 * M_PI * f * h * t);

            const double beat = std::fmod (t, 0.5);
            v += 0.3 * std::exp (-beat * 30.0) * std::sin (2.0 * M_PI * 60.0 * beat);       // kick
            const double off = std::fmod (t + 0.25, 0.5);
            v += 0.08 * std::exp (-off * 60.0) * noise (random);                             // hi-hat
            s.channels[0].push_back ((float) v);
            s.channels[1].push_back ((float) (v * 0.9));
        }
        return s;
    }

    Signal whiteNoise (double rate, double seconds)
    {
        Signal s (1, rate);
        std::mt19937 random (3);
        std::normal_distribution<double> noise (0.0, 0.1);
        for (size_t i = 0; i < (size_t) (seconds * rate); ++i)
            s.channels[0].push_back ((float) noise (random));
        return s;
    }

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

// Without the switch, or at a rate the detector does not handle, every filed block counts as dialogue.
TEST (DialogueDetector, AbsentOrOffKeepsEveryRecordFlagged)
{
    Fixture fixture;
    auto noise96 = whiteNoise (96000.0, 10.0);
    EXPECT_DOUBLE_EQ ((double) fixture.analyseSignal (noise96, object ({ { "DialogGate", true } }))["Dialog_percentage"], 100.0);

    Fixture off;
    EXPECT_DOUBLE_EQ ((double) off.analyseSignal (whiteNoise (48000.0, 10.0), object ({ { "DialogGate", false } }))["Dialog_percentage"], 100.0);
}

// With the detector on, record indices start at 1 and filing happens at sub-blocks 10, 20, ...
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
        const auto* filed = meter.getHistory().find (50);
        ASSERT_NE (filed, nullptr);
        EXPECT_NE (filed->momentaryBin, SubBlockRecord::noBin);
        EXPECT_EQ (meter.getHistory().find (51)->momentaryBin, SubBlockRecord::noBin);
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
