#include <gtest/gtest.h>

#include "tests/level/LevelTestSupport.h"

using namespace LevelTest;

namespace
{
    struct LoudnessCase
    {
        const char* name;
        int channels;
        std::vector<std::pair<double, std::vector<double>>> segments;   // seconds, dBFS per channel
        double expected;                                                // LUFS or LU
    };

    Signal makeSignal (const LoudnessCase& c)
    {
        Signal s (c.channels, 48000.0);
        for (auto& [seconds, levels] : c.segments)
            s.appendSine (1000.0, seconds, levels);
        return s;
    }
}

// EBU Tech 3341 cases 1-6: integrated loudness of 1 kHz tone sequences.
TEST (LoudnessMeter, Tech3341IntegratedLoudnessMatchesTheStandardAndLibebur128)
{
    const std::vector<LoudnessCase> cases {
        { "case 1", 2, { { 20.0, same (2, -23) } }, -23.0 },
        { "case 2", 2, { { 20.0, same (2, -33) } }, -33.0 },
        { "case 3", 2, { { 10.0, same (2, -36) }, { 60.0, same (2, -23) }, { 10.0, same (2, -36) } }, -23.0 },
        { "case 4", 2, { { 10.0, same (2, -72) }, { 10.0, same (2, -36) }, { 60.0, same (2, -23) },
                         { 10.0, same (2, -36) }, { 10.0, same (2, -72) } }, -23.0 },
        { "case 5", 2, { { 20.0, same (2, -26) }, { 20.1, same (2, -20) }, { 20.0, same (2, -26) } }, -23.0 },
        { "case 6", 5, { { 20.0, { -28, -28, -24, -30, -30 } } }, -23.0 },
    };

    Fixture fixture;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto signal = makeSignal (c);
        const auto result = fixture.analyseSignal (signal);
        ASSERT_TRUE (result.isObject());

        const auto reference = c.channels == 5
            ? measureWithLibebur128 (signal, { EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND })
            : measureWithLibebur128 (signal);

        const double lufs = result["LUFS"];
        EXPECT_NEAR (lufs, reference.integrated, 0.1);
        EXPECT_NEAR (lufs, c.expected, 0.1);
        EXPECT_NEAR ((double) result["LU"], lufs + 23.0, 1e-4);
    }
}

// Gating blocks start at the file's first sample and step by 100 ms. Short bursts
// between quieter tones put some blocks close to the relative gate, so a grid a few
// milliseconds off moves the integrated figure by tenths of a dB.
TEST (LoudnessMeter, GatingBlocksOfShortBurstsLineUpWithLibebur128)
{
    Fixture fixture;

    for (double lead : { 0.0, 0.01, 0.025 })
    {
        SCOPED_TRACE (lead);
        Signal s (2, 44100.0);
        if (lead > 0.0)
            s.appendSine (1000.0, lead, same (2, -90.0));
        for (int i = 0; i < 6; ++i)
        {
            s.appendSine (220.0 * (i + 1), 0.8, same (2, -26.0 + 3.0 * (i % 3)));
            s.appendSine (5000.0, 0.2, same (2, -8.0));
        }
        s.fadeEdges (0.05);

        const auto result = fixture.analyseSignal (s);
        ASSERT_TRUE (result.isObject());
        EXPECT_NEAR ((double) result["LUFS"], measureWithLibebur128 (s).integrated, 0.02);
    }
}

// EBU Tech 3342 cases 1-4: loudness range.
TEST (LoudnessMeter, Tech3342LoudnessRangeMatchesTheStandardAndLibebur128)
{
    const std::vector<LoudnessCase> cases {
        { "case 1", 2, { { 20.0, same (2, -20) }, { 20.0, same (2, -30) } }, 10.0 },
        { "case 2", 2, { { 20.0, same (2, -20) }, { 20.0, same (2, -15) } }, 5.0 },
        { "case 3", 2, { { 20.0, same (2, -40) }, { 20.0, same (2, -20) } }, 20.0 },
        { "case 4", 2, { { 20.0, same (2, -50) }, { 20.0, same (2, -35) }, { 20.0, same (2, -20) },
                         { 20.0, same (2, -35) }, { 20.0, same (2, -50) } }, 15.0 },
        // Windows still filling at the start must not widen the range.
        { "steady tone", 2, { { 30.0, same (2, -20) } }, 0.0 },
        { "steady tone, 4 s", 1, { { 4.0, same (1, -23) } }, 0.0 },
        { "shorter than one window", 2, { { 2.5, same (2, -23) } }, 0.0 },
        { "8 s, two levels", 2, { { 4.0, same (2, -20) }, { 4.0, same (2, -26) } }, -1.0 },
    };

    Fixture fixture;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto signal = makeSignal (c);
        const auto result = fixture.analyseSignal (signal);
        ASSERT_TRUE (result.isObject());

        const double lra = result["LRA"];
        EXPECT_NEAR (lra, measureWithLibebur128 (signal).range, 0.1);
        if (c.expected >= 0.0)
        {
            EXPECT_NEAR (lra, c.expected, 0.1);
        }
        EXPECT_NEAR (lra, (double) result["LRA_High"] - (double) result["LRA_Low"], 1e-9);
    }
}

// A 997 Hz sine at 0 dBFS in one channel of a stereo file reads about -3 LUFS.
TEST (LoudnessMeter, FullScaleSineInOneChannelReadsMinusThree)
{
    Fixture fixture;
    Signal s (2, 48000.0);
    s.appendSine (997.0, 5.0, { -0.0001, -400.0 });
    const auto result = fixture.analyseSignal (s);
    EXPECT_NEAR ((double) result["LUFS"], -3.0, 0.1);
    EXPECT_NEAR ((double) result["Peak"], 0.0, 0.01);
}

// True peak against the analytic peak of tones whose samples miss the crest.
TEST (LoudnessMeter, TruePeakOfTonesMatchesTheirAnalyticPeak)
{
    struct ToneCase { const char* name; double rate, frequency, amplitudeDb, phase; };
    const ToneCase cases[] {
        { "fs/4 at 45 degrees, 48 kHz", 48000.0, 12000.0, -6.0, M_PI / 4.0 },
        { "fs/4 at 45 degrees, 0 dBTP", 48000.0, 12000.0, 0.0, M_PI / 4.0 },
        { "fs/6 at 30 degrees, 44.1 kHz", 44100.0, 7350.0, -3.0, M_PI / 6.0 },
        { "21 kHz at 44.1 kHz", 44100.0, 21000.0, -1.0, 0.3 },
        { "19.9 kHz at 48 kHz", 48000.0, 19900.0, -2.0, 0.1 },
        { "1 kHz at 96 kHz", 96000.0, 1000.0, -0.5, 0.0 },
    };

    Fixture fixture;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Signal s (1, c.rate);
        s.appendSine (c.frequency, 2.0, { c.amplitudeDb }, c.phase);
        s.fadeEdges (0.1);
        const auto result = fixture.analyseSignal (s, juce::var (new juce::DynamicObject()), "tone.wav", 32);
        ASSERT_TRUE (result.isObject());

        const double truePeak = result["TruePeak"], samplePeak = result["Peak"];
        EXPECT_NEAR (truePeak, c.amplitudeDb, 0.05);
        EXPECT_GE (truePeak, samplePeak - 0.1);
    }
}

// The oversampler's tail is flushed: a burst in the last 20 ms still counts
// (the file ends on a block boundary, so no padding pushes it through).
TEST (LoudnessMeter, TruePeakOfTheLastMillisecondsIsMeasured)
{
    Fixture fixture;
    Signal s (2, 48000.0);
    Signal burst (2, 48000.0);
    burst.appendSine (12000.0, 0.02, same (2, -2.0), M_PI / 4.0);
    burst.fadeEdges (0.004);
    s.appendSilence ((96 * 1024 - (double) burst.length()) / 48000.0);
    for (int c = 0; c < 2; ++c)
        s.channels[(size_t) c].insert (s.channels[(size_t) c].end(), burst.channels[(size_t) c].begin(), burst.channels[(size_t) c].end());
    ASSERT_EQ (s.length(), (size_t) 96 * 1024);

    const auto result = fixture.analyseSignal (s, juce::var (new juce::DynamicObject()), "tail.wav", 32);
    EXPECT_NEAR ((double) result["TruePeak"], -2.0, 0.1);
    EXPECT_NEAR ((double) result["Peak"], -2.0 - 3.01, 0.05);
}

namespace
{
    // A sweep from f0 to f1 Hz, exponential or linear in frequency, at a steady amplitude.
    Signal sweep (double rate, double f0, double f1, double seconds, double amplitudeDb, bool exponential)
    {
        Signal s (1, rate);
        const auto n = (size_t) std::llround (seconds * rate);
        const double amplitude = std::pow (10.0, amplitudeDb / 20.0), k = std::log (f1 / f0);
        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / rate;
            const double cycles = exponential ? f0 * seconds / k * (std::exp (t / seconds * k) - 1.0)
                                              : f0 * t + (f1 - f0) * t * t / (2.0 * seconds);
            s.channels[0].push_back ((float) (amplitude * std::sin (2.0 * M_PI * cycles)));
        }
        return s;
    }

    // The largest magnitude of the signal's band-limited reconstruction (silence
    // on both sides) near its ends, at 64 points per sample: a Kaiser-windowed
    // sinc 4097 samples long, cut off at 0.99 of Nyquist, is as near to the
    // ideal reconstruction as a difference of 0.01 dB can show.
    double reconstructedPeakNearEnds (const std::vector<float>& x, int reach)
    {
        constexpr int half = 2048, points = 64;
        constexpr double beta = 12.0, cutoff = 0.99;
        const auto i0 = [] (double v)
        {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 80; ++k)
            {
                term *= (v / (2.0 * k)) * (v / (2.0 * k));
                sum += term;
            }
            return sum;
        };

        // kernel[p][half + d]: weight of the sample d before the point p / points after a sample.
        std::vector<std::vector<double>> kernel (points, std::vector<double> (2 * half + 1));
        for (int p = 0; p < points; ++p)
            for (int d = -half; d <= half; ++d)
            {
                const double t = d + (double) p / points, r = t / half;
                const double sinc = t == 0.0 ? cutoff : std::sin (M_PI * cutoff * t) / (M_PI * t);
                kernel[(size_t) p][(size_t) (half + d)] = std::abs (r) < 1.0 ? sinc * i0 (beta * std::sqrt (1.0 - r * r)) / i0 (beta) : 0.0;
            }

        const long length = (long) x.size();
        double peak = 0.0;
        const auto scan = [&] (long from, long to)
        {
            for (long n = from; n < to; ++n)
                for (int p = 0; p < points; ++p)
                {
                    double v = 0.0;
                    for (long m = std::max (0L, n - half); m <= std::min (length - 1, n + half); ++m)
                        v += x[(size_t) m] * kernel[(size_t) p][(size_t) (half + n - m)];
                    peak = std::max (peak, std::abs (v));
                }
        };
        scan (-reach, reach);
        scan (length - reach, length + reach);
        return 20.0 * std::log10 (peak);
    }
}

// Steady tones (faded in and out) and a sweep read their amplitude, and
// libebur128 agrees. libebur128's own interpolator reads up to 0.11 dB high
// near two thirds of Nyquist (15 kHz at 44.1 kHz), so it may read that much above us.
TEST (LoudnessMeter, TruePeakOfSteadyTonesAndASweepReadsTheirAmplitudeAsLibebur128Does)
{
    struct Case { double rate, frequency; };
    const Case tones[] { { 44100.0, 1000.0 }, { 44100.0, 8000.0 }, { 44100.0, 15000.0 },
                         { 48000.0, 1000.0 }, { 48000.0, 8000.0 }, { 48000.0, 15000.0 } };

    Fixture fixture;
    const auto check = [&] (Signal s, double amplitudeDb)
    {
        s.fadeEdges (0.05);
        const auto result = fixture.analyseSignal (s, juce::var (new juce::DynamicObject()), "steady.wav", 32);
        ASSERT_TRUE (result.isObject());
        const double truePeak = result["TruePeak"];
        const double reference = dB (measureWithLibebur128 (s).truePeak);
        EXPECT_NEAR (truePeak, amplitudeDb, 0.05);
        EXPECT_LE (truePeak - reference, 0.1) << "libebur128 reads " << reference;
        EXPECT_LE (reference - truePeak, 0.12) << "libebur128 reads " << reference;
    };

    for (const auto& c : tones)
    {
        SCOPED_TRACE (testing::Message() << c.frequency << " Hz at " << c.rate << " Hz");
        Signal s (1, c.rate);
        s.appendSine (c.frequency, 1.0, { -6.02 }, 0.3);
        check (s, -6.02);
    }

    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (testing::Message() << "sweep 100-8000 Hz at " << rate << " Hz");
        check (sweep (rate, 100.0, 8000.0, 3.0, -12.09, true), -12.09);
    }
}

// A signal that starts or stops abruptly overshoots between its first or last
// samples when reconstructed, as a converter plays it with silence around it.
// The meter reads that overshoot as the reconstruction has it (libebur128
// reads less: its shorter filter rings less, and it never empties its filter
// at the end).
TEST (LoudnessMeter, TruePeakOfAnAbruptStartOrEndIsTheReconstructedOvershoot)
{
    struct Case { const char* name; Signal signal; };
    Signal tone (1, 44100.0);
    tone.appendSine (15000.0, 0.2, { -6.02 }, 0.3);
    const Case cases[] { { "15 kHz tone cut at both ends", tone },
                         { "linear sweep 100-8000 Hz cut at 8 kHz", sweep (44100.0, 100.0, 8000.0, 2.0, -12.04, false) } };

    Fixture fixture;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = fixture.analyseSignal (c.signal, juce::var (new juce::DynamicObject()), "abrupt.wav", 32);
        ASSERT_TRUE (result.isObject());
        const double truePeak = result["TruePeak"], samplePeak = result["Peak"];
        const double reconstructed = reconstructedPeakNearEnds (c.signal.channels[0], 64);

        EXPECT_GT (reconstructed, samplePeak + 0.3);
        EXPECT_NEAR (truePeak, reconstructed, 0.05);
    }
}

// Digital silence reads the floors: -99 LUFS, -76 LU, minus infinity for peaks and maxima.
TEST (LoudnessMeter, SilenceReadsTheFloors)
{
    Fixture fixture;
    Signal s (2, 44100.0);
    s.appendSilence (5.0);
    const auto result = fixture.analyseSignal (s);

    EXPECT_DOUBLE_EQ ((double) result["LUFS"], -99.0);
    EXPECT_DOUBLE_EQ ((double) result["LUFS_UNGATED"], -99.0);
    EXPECT_DOUBLE_EQ ((double) result["LUFS_Dialog"], -99.0);
    EXPECT_DOUBLE_EQ ((double) result["LUFS_Dialog_UNGATED"], -99.0);
    EXPECT_DOUBLE_EQ ((double) result["LU"], -76.0);
    EXPECT_TRUE (std::isinf ((double) result["Peak"]) && (double) result["Peak"] < 0);
    EXPECT_TRUE (std::isinf ((double) result["TruePeak"]) && (double) result["TruePeak"] < 0);
    EXPECT_TRUE (std::isinf ((double) result["Max_S_FS"]) && (double) result["Max_S_FS"] < 0);
}

// The relative gate: 0 switches it off, so a quiet stretch pulls the result down.
TEST (LoudnessMeter, RelativeGateZeroGivesTheAbsoluteGatedLoudness)
{
    auto s = sine (2, 48000.0, 20.0, -20);
    s.appendSine (1000.0, 20.0, same (2, -45));

    Fixture gated, absolute;
    const double withGate = gated.analyseSignal (s)["LUFS"];
    const double withoutGate = absolute.analyseSignal (s, object ({ { "RelativeGate", 0 } }))["LUFS"];

    EXPECT_NEAR (withGate, -20.0, 0.1);
    // Energy mean of -20 and -45 LUFS halves: about -23 LUFS.
    EXPECT_NEAR (withoutGate, 10.0 * std::log10 ((std::pow (10.0, -2.0) + std::pow (10.0, -4.5)) / 2.0), 0.1);
}

// Channel weights by channel count and surround order.
TEST (LoudnessMeter, SurroundChannelsAreWeightedByPositionAndOrder)
{
    auto loudnessWithToneIn = [] (int channels, int channel, juce::var props)
    {
        Signal s (channels, 48000.0);
        std::vector<double> levels ((size_t) channels, -400.0);
        levels[(size_t) channel] = -20.0;
        s.appendSine (1000.0, 6.0, levels);
        Fixture fixture;
        return (double) fixture.analyseSignal (s, props)["LUFS"];
    };

    const double front = loudnessWithToneIn (5, 0, object ({}));
    const double weight141 = 10.0 * std::log10 (1.41);

    // Five channels: L R C at weight 1, the last two move past the silent LFE position to 1.41.
    EXPECT_NEAR (loudnessWithToneIn (5, 2, object ({})), front, 0.01);
    EXPECT_NEAR (loudnessWithToneIn (5, 3, object ({})), front + weight141, 0.01);
    EXPECT_NEAR (loudnessWithToneIn (5, 4, object ({})), front + weight141, 0.01);

    // Six channels: the LFE does not count.
    EXPECT_LT (loudnessWithToneIn (6, 3, object ({})), -90.0);

    // FilmDolbyDigital (any case): the sixth position is silent, the fourth weighs 1.41.
    const auto film = object ({ { "SurroundOrder", "filmdolbydigital" } });
    EXPECT_LT (loudnessWithToneIn (6, 5, film), -90.0);
    EXPECT_NEAR (loudnessWithToneIn (6, 3, film), front + weight141, 0.01);

    // An unknown order: weights 1, 1, 1, 1.41, 0.1, 1.41.
    EXPECT_NEAR (loudnessWithToneIn (6, 4, object ({ { "SurroundOrder", "nonsense" } })), front - 10.0, 0.01);
}

TEST (LoudnessMeter, SurroundOrderSetsTheWeightsItReports)
{
    auto s = sine (6, 48000.0, 2.0, -30);

    struct OrderCase { const char* given; const char* reported; std::array<double, 6> weights; };
    const OrderCase cases[] {
        { "SMTPE_ITU_AC3", "SMTPE_ITU_AC3", { 1, 1, 1, 0, 1.41, 1.41 } },
        { "filmdolbydigital", "FilmDolbyDigital", { 1, 1, 1, 1.41, 1.41, 0 } },
        { "DTS_PROCONTROL", "DTS_ProControl", { 1, 1, 1.41, 1.41, 1, 0 } },
        { "something else", "", { 1, 1, 1, 1.41, 0.1, 1.41 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        Fixture fixture;
        const auto result = fixture.analyseSignal (s, object ({ { "SurroundOrder", c.given } }));
        EXPECT_EQ (result["SurroundOrder"].toString(), juce::String (c.reported));
        for (int n = 1; n <= 6; ++n)
            EXPECT_NEAR ((double) result[juce::Identifier ("ChannelWeightCh" + juce::String (n))], c.weights[(size_t) n - 1], 1e-6);
    }
}

// A weight given in a job's first analysis applies (the job has seen no 6-channel file yet).
TEST (LoudnessMeter, ChannelWeightsApplyInTheFirstAnalysisOfAJob)
{
    Signal s (6, 48000.0);
    std::vector<double> levels (6, -400.0);
    levels[4] = -20.0;
    s.appendSine (1000.0, 6.0, levels);

    Fixture fixture;
    const auto result = fixture.analyseSignal (s, object ({ { "ChannelWeightCh5", 0.0 } }));
    EXPECT_DOUBLE_EQ ((double) result["ChannelWeightCh5"], 0.0);
    EXPECT_LT ((double) result["LUFS"], -90.0);
}

TEST (LoudnessMeter, EqualSamplePeaksAreAttributedToTheFirstChannel)
{
    LevelProcessor processor;
    auto& meter = processor.getMeter();
    processor.prepare (3, 48000, 24);

    std::vector<float> block (1024 * 3, 0.0f);
    block[100 * 3 + 1] = 0.5f;
    block[200 * 3 + 2] = 0.5f;
    block[300 * 3 + 0] = 0.25f;
    for (int i = 0; i < 3; ++i)
        meter.processBlock (block.data());

    int channel = -1;
    EXPECT_FLOAT_EQ (meter.maxSamplePeak (channel), 0.5f);
    EXPECT_EQ (channel, 1);
}

// Non-finite and subnormal samples never break the measurement or index outside the histograms.
TEST (LoudnessMeter, NonFiniteAndSubnormalSamplesAreMeasuredAsSilence)
{
    Signal clean (2, 48000.0);
    clean.appendSine (1000.0, 10.0, same (2, -23));

    Signal dirty = clean;
    const float specials[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min() };
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; k < 50; ++k)
            dirty.channels[i % 2][48000 * (i + 1) + k * 7] = specials[i];

    Fixture fixture;
    const auto reference = fixture.analyseSignal (clean, object ({}), "clean.wav", 32);
    const auto result = fixture.analyseSignal (dirty, object ({}), "dirty.wav", 32);
    ASSERT_TRUE (result.isObject());

    for (auto* key : { "LUFS", "LUFS_UNGATED", "LRA", "Peak", "TruePeak", "PPM_Max", "Max_M_FS", "Max_S_FS" })
    {
        SCOPED_TRACE (key);
        EXPECT_TRUE (std::isfinite ((double) result[key]));
    }

    // The holes change loudness and sample peak by next to nothing (the true peak
    // sees the holes' band-limited overshoot, so it is only required to be finite).
    for (auto* key : { "LUFS", "LUFS_UNGATED", "Peak", "Max_M_FS", "Max_S_FS" })
        EXPECT_NEAR ((double) result[key], (double) reference[key], 0.1) << key;

    // Subnormal input alone is silence.
    Signal tiny (1, 48000.0);
    tiny.channels[0].assign (48000 * 2, std::numeric_limits<float>::denorm_min());
    EXPECT_DOUBLE_EQ ((double) fixture.analyseSignal (tiny, object ({}), "tiny.wav", 32)["LUFS"], -99.0);
}

// After 3 hours of sub-blocks the loudness stops changing; the peaks still follow.
TEST (LoudnessMeter, RecordStoreStopsAtThreeHoursWhilePeaksGoOn)
{
    // At 100 Hz a sub-block is one frame, so three hours take 1,080,000 frames.
    LevelProcessor processor;
    auto& meter = processor.getMeter();
    processor.truePeakMode = 0;
    processor.prepare (1, 100, 24);

    std::vector<float> block (1024, 0.1f);
    const int blocksToFill = LoudnessHistory::maxRecords / 1024 + 1;
    for (int i = 0; i < blocksToFill; ++i)
        meter.processBlock (block.data());

    ASSERT_EQ (meter.getHistory().getNumRecords(), LoudnessHistory::maxRecords);
    const auto entries = meter.getHistory().momentaryCount;

    std::vector<float> loud (1024, 0.9f);
    for (int i = 0; i < 20; ++i)
        meter.processBlock (loud.data());

    int channel = 0;
    EXPECT_EQ (meter.getHistory().getNumRecords(), LoudnessHistory::maxRecords);
    EXPECT_EQ (meter.getHistory().momentaryCount, entries);
    EXPECT_FLOAT_EQ (meter.maxSamplePeak (channel), 0.9f);
}

// Histogram bins: 0.01 LU from -100 LUFS with the +0.04 offset; no input indexes outside.
TEST (LoudnessMeter, EnergyBinsStayInsideTheHistogram)
{
    auto energyOf = [] (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); };

    EXPECT_EQ (LoudnessHistory::binForEnergy (energyOf (-22.995)), 7704);
    EXPECT_EQ (LoudnessHistory::binForEnergy (energyOf (-69.995)), 3004);
    EXPECT_EQ (LoudnessHistory::binForEnergy (0.0), 0);
    EXPECT_EQ (LoudnessHistory::binForEnergy (-1.0), 0);
    EXPECT_EQ (LoudnessHistory::binForEnergy (std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ (LoudnessHistory::binForEnergy (std::numeric_limits<double>::infinity()), LoudnessHistory::numBins - 1);
    EXPECT_EQ (LoudnessHistory::binForEnergy (1.0e30), LoudnessHistory::numBins - 1);
}

// Short files: under 400 ms nothing is filed; 1024 frames or fewer are not measured at all.
TEST (LoudnessMeter, ShortFilesFallBackToTheirFloors)
{
    Fixture fixture;

    Signal short300 (1, 48000.0);
    short300.appendSine (1000.0, 0.3, { -10.0 });
    const auto r300 = fixture.analyseSignal (short300, object ({}), "short.wav");
    EXPECT_DOUBLE_EQ ((double) r300["LUFS"], -99.0);
    EXPECT_DOUBLE_EQ ((double) r300["Dialog_percentage"], 0.0);
    EXPECT_NEAR ((double) r300["Peak"], -10.0, 0.01);

    Signal tiny (1, 48000.0);
    tiny.appendSine (1000.0, 1000.0 / 48000.0, { -10.0 });
    const auto r1000 = fixture.analyseSignal (tiny, object ({}), "tiny.wav");
    EXPECT_DOUBLE_EQ ((double) r1000["LUFS"], -999.0);
    EXPECT_DOUBLE_EQ ((double) r1000["PPM_Max"], -999.0);
    EXPECT_TRUE (std::isinf ((double) r1000["Peak"]));
}

// A new file's true peak never includes the previous file's oversampler tail.
TEST (LoudnessMeter, TruePeakStartsAfreshForEveryFile)
{
    Fixture fixture;
    Signal loud (1, 48000.0);
    loud.appendSine (1000.0, 2.0, { -1.0 });
    ASSERT_NEAR ((double) fixture.analyseSignal (loud, object ({}), "loud.wav")["TruePeak"], -1.0, 0.05);

    Signal silent (1, 48000.0);
    silent.appendSilence (2.0);
    const double truePeak = fixture.analyseSignal (silent, object ({}), "silent.wav")["TruePeak"];
    EXPECT_TRUE (std::isinf (truePeak) && truePeak < 0);
}
