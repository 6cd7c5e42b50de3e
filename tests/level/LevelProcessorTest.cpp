#include <gtest/gtest.h>

#include "tests/level/LevelTestSupport.h"

using namespace LevelTest;

namespace
{
    // Feeds a processor's meter with whole blocks of a signal, as the analysis does.
    void measure (LevelProcessor& processor, const Signal& signal)
    {
        const int channels = signal.numChannels();
        processor.truePeakMode = 2;
        processor.prepare (channels, (int) signal.rate, 24);
        std::vector<float> block (1024 * (size_t) channels);

        for (size_t start = 0; start < signal.length(); start += 1024)
        {
            std::fill (block.begin(), block.end(), 0.0f);
            for (size_t i = 0; i < 1024 && start + i < signal.length(); ++i)
                for (int c = 0; c < channels; ++c)
                    block[i * (size_t) channels + (size_t) c] = signal.channels[(size_t) c][start + i];
            processor.getMeter().processBlock (block.data());
            processor.resultsDirty = true;
        }

        processor.getMeter().finish();
        processor.computeResults();
    }

    // A stereo tone whose loudness and true peak are known: 1 kHz at -23 dBFS gives -23 LUFS.
    Signal toneAtMinus23 (double peakBoostDb = 0.0)
    {
        auto s = sine (2, 48000.0, 10.0, -23.0);
        if (peakBoostDb != 0.0)
        {
            // A few single-sample spikes raise the peak without moving the loudness.
            const auto spike = (float) std::pow (10.0, (-23.0 + peakBoostDb) / 20.0);
            for (size_t i = 48000; i < s.length(); i += 96000)
                s.channels[0][i] = spike;
        }
        return s;
    }
}

TEST (LevelProcessor, GainForEachTargetTypeFollowsItsMeasure)
{
    const auto signal = toneAtMinus23();

    struct TargetCase { int type; float level; double expectedGain; };
    const TargetCase cases[] {
        { 0, 0.0f, 0.0 },          // LU: -23 LUFS reads 0 LU
        { 5, -20.0f, 3.0 },        // LUFS
        { 6, -20.0f, 3.0 },        // LUFS_UNGATED on a steady tone
        { 7, -20.0f, 3.0 },        // dialogue not reliable under 120 s: programme loudness
        { 39, 0.0f, 0.0 },
        { 15, -6.0f, 17.0 },       // Peak: sample peak -23 dBFS
        { 99, -6.0f, 0.0 },        // a number not in the table gives no gain
    };

    LevelProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        processor.targetType = c.type;
        processor.targetLevel = c.level;
        measure (processor, signal);
        EXPECT_NEAR (20.0 * std::log10 (processor.gainNoLimitLinear), c.expectedGain, 0.1);
    }
}

// A "LUFS" target of -16 on a file at -23 LUFS with a true peak of -3 dBTP: o = 7,
// u = 3, limiting needed with an effective threshold of -8 dB.
TEST (LevelProcessor, LoweredGainAndLimitingFollowThePeak)
{
    LevelProcessor processor;
    processor.targetType = 5;
    processor.targetLevel = -16.0f;
    measure (processor, toneAtMinus23 (20.0));

    const double peak = processor.truePeak;
    ASSERT_NEAR (peak, -3.0, 0.3);
    const double o = -16.0 - processor.lufs;
    EXPECT_NEAR (20.0 * std::log10 (processor.gainNoLimitLinear), o, 1e-4);
    EXPECT_NEAR (processor.adjustLevel, o - (peak + o), 1e-4);
    EXPECT_TRUE (processor.needLimiting);
    EXPECT_NEAR (processor.limiterThresholdEffective, -1.0 - o, 1e-4);

    // A peak target: gain straight to the target, no limiting at the default -1 dB threshold.
    processor.targetType = 15;
    processor.targetLevel = -1.0f;
    measure (processor, toneAtMinus23 (17.0));
    EXPECT_NEAR (processor.adjustLevel, -1.0 - processor.truePeak, 1e-4);
    EXPECT_FALSE (processor.needLimiting);
}

// Gains that are not numbers are never applied: 0 dB and no limiting.
TEST (LevelProcessor, NonFiniteGainIsNeverApplied)
{
    Signal silence (2, 48000.0);
    silence.appendSilence (5.0);

    struct Case { const char* name; int type; const Signal& signal; };
    const auto tone = toneAtMinus23();
    const Case cases[] {
        { "RMS", 41, tone },
        { "Peak on silence", 15, silence },
        { "TruePeakHP on silence", 17, silence },
        { "PPM on silence", 36, silence },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LevelProcessor processor;
        processor.targetType = c.type;
        processor.targetLevel = -10.0f;
        measure (processor, c.signal);

        EXPECT_EQ (processor.gainLinear, 1.0f);
        EXPECT_EQ (processor.gainNoLimitLinear, 1.0f);
        EXPECT_EQ (processor.adjustLevel, 0.0);
        EXPECT_FALSE (processor.needLimiting);
    }
}

// Gain 0 dB without the limiter: TPDF dither of about one 24-bit step, then a clip to +-1.
TEST (LevelProcessor, DitherIsOneStepOfTheWordLengthAndTheClipHoldsFullScale)
{
    LevelProcessor processor;
    processor.prepare (1, 48000, 24);
    processor.gainLinear = 1.0f;
    processor.needLimiting = false;

    std::vector<float> block (4096);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = i % 2 == 0 ? 0.25f : 1.0f;
    const auto input = block;

    processor.processBlock (block.data(), 4096);

    double largestError = 0.0, sum = 0.0;
    for (size_t i = 0; i < block.size(); i += 2)
    {
        largestError = std::max (largestError, (double) std::abs (block[i] - input[i]));
        sum += block[i] - input[i];
        EXPECT_LE (block[i + 1], 1.0f);
    }

    EXPECT_GT (largestError, 0.0);
    EXPECT_LE (largestError, 2.0 / 8388608.0);
    EXPECT_NEAR (sum / 2048.0, 0.0, 0.2 / 8388608.0);
}

// With the limiter no sample leaves the threshold, and the output is the input L frames later
// (the look-ahead plus what the true-peak estimate needs).
TEST (LevelProcessor, LimiterHoldsTheThresholdAndDelaysByItsLookahead)
{
    LevelProcessor processor;
    processor.prepare (2, 44100, 24);
    ASSERT_EQ (processor.getLatency(), 882 + LevelProcessor::peakDelay);
    processor.needLimiting = true;
    processor.limiterThreshold = std::pow (10.0f, -1.0f / 20.0f);
    processor.gainLinear = std::pow (10.0f, 12.0f / 20.0f);

    auto s = sine (2, 44100.0, 0.5, -30.0, 440.0);    // quiet: untouched by the limiter
    s.appendSine (440.0, 1.0, same (2, -3.0));     // +12 dB: far over the threshold
    s.appendSine (440.0, 1.0, same (2, -30.0));

    std::vector<float> x (s.length() * 2);
    for (size_t i = 0; i < s.length(); ++i)
        for (size_t c = 0; c < 2; ++c)
            x[i * 2 + c] = s.channels[c][i];
    const auto input = x;

    for (size_t start = 0; start < s.length(); start += 1024)
        processor.processBlock (x.data() + start * 2, (int) std::min<size_t> (1024, s.length() - start));

    const float threshold = processor.limiterThreshold;
    float largest = 0.0f;
    for (float v : x)
        largest = std::max (largest, std::abs (v));
    EXPECT_LE (largest, threshold);
    EXPECT_GT (largest, threshold * 0.95f);

    // Between the samples too: the threshold holds for the true peak.
    Signal output (2, 44100.0);
    for (size_t i = 0; i < s.length(); ++i)
        for (size_t c = 0; c < 2; ++c)
            output.channels[c].push_back (x[i * 2 + c]);
    EXPECT_LE (measureWithLibebur128 (output).truePeak, threshold * 1.001f);

    // Quiet stretch at the start: output frame n + L is input frame n times the gain.
    const int L = processor.getLatency();
    const float gain = processor.gainLinear;
    for (int n = 0; n < 20000; n += 37)
        ASSERT_NEAR (x[(size_t) (n + L) * 2], input[(size_t) n * 2] * gain, 3.0f / 8388608.0f) << n;
}

// The look-ahead fits every rate: L = 20 ms, at least one frame, at most 3840.
TEST (LevelProcessor, LookaheadIsValidForEveryRate)
{
    struct RateCase { int rate; int lookahead; };
    const RateCase cases[] { { 44100, 882 }, { 48000, 960 }, { 192000, 3840 }, { 384000, 3840 },
                             { 22050, 441 }, { 49, 1 }, { 1, 1 }, { 0, 1 } };

    LevelProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        processor.prepare (2, c.rate, 24);
        EXPECT_EQ (processor.getLatency(), c.lookahead + LevelProcessor::peakDelay);

        processor.needLimiting = true;
        std::vector<float> block (2 * 1024, 0.5f);
        processor.processBlock (block.data(), 1024);
        for (float v : block)
            ASSERT_TRUE (std::isfinite (v));
    }

    // A second file at a rate the buffers cannot hold does not keep the first file's length.
    processor.prepare (1, 44100, 24);
    processor.prepare (1, 30, 24);
    EXPECT_EQ (processor.getLatency(), 1 + LevelProcessor::peakDelay);
}
