#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "level/TruePeakOversampler.h"

namespace
{
    // A second of a tone at rate / 4 whose every crest lies `crest` samples
    // after a sample: its true peak is exactly its amplitude. Raised-cosine fades
    // of 0.1 s keep its ends from overshooting.
    double measuredPeakDb (int factor, double crest, double amplitudeDb, int blockSize)
    {
        constexpr int rate = 48000;
        const double amplitude = std::pow (10.0, amplitudeDb / 20.0);
        const double phase = M_PI / 2.0 - M_PI / 2.0 * crest;
        std::vector<float> tone ((size_t) rate);
        const double fade = 0.1 * rate;
        for (size_t i = 0; i < tone.size(); ++i)
        {
            const double edge = std::min ((double) i, (double) (tone.size() - 1 - i));
            const double gain = edge < fade ? 0.5 - 0.5 * std::cos (M_PI * edge / fade) : 1.0;
            tone[i] = (float) (gain * amplitude * std::sin (M_PI / 2.0 * (double) i + phase));
        }

        TruePeakOversampler oversampler;
        oversampler.prepare (rate, factor);
        double peak = 0.0;
        for (size_t start = 0; start < tone.size(); start += (size_t) blockSize)
            peak = std::max (peak, oversampler.process (tone.data() + start, (int) std::min ((size_t) blockSize, tone.size() - start), peak));
        peak = std::max (peak, oversampler.flush (peak));
        return 20.0 * std::log10 (peak);
    }
}

// The output points of both factors include the first stage's, so a crest half
// a sample after a sample is read in full; at eight times a crest three
// quarters of a sample on as well. (An offset of half an output step reads the
// first case 0.04 dB low at eight times and 0.17 dB low at four.)
TEST (TruePeakOversampler, CrestsBetweenSamplesOnTheOutputGridReadInFull)
{
    struct Case { int factor; double crest, amplitudeDb; int blockSize; };
    const Case cases[] { { 8, 0.5, -6.0, 1024 }, { 8, 0.75, -1.0, 1024 }, { 4, 0.5, -3.0, 1024 },
                         { 4, 0.5, 0.0, 441 }, { 8, 0.25, -20.0, 7 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.factor << "x, crest at +" << c.crest << ", blocks of " << c.blockSize);
        const double samplePeakDb = c.amplitudeDb + 20.0 * std::log10 (std::cos (M_PI / 2.0 * std::min (c.crest, 1.0 - c.crest)));
        const double measured = measuredPeakDb (c.factor, c.crest, c.amplitudeDb, c.blockSize);
        EXPECT_NEAR (measured, c.amplitudeDb, 0.005) << "the sample peak alone reads " << samplePeakDb;
    }
}

// Quiet stretches are not resampled once the peak is known, and the restart
// before the next loud stretch loses nothing: the peak equals that of a run
// that resamples everything (a floor of 0), wherever in a block the loud part
// starts and whether its crest comes first or last.
TEST (TruePeakOversampler, SkippingQuietStretchesKeepsThePeak)
{
    constexpr int rate = 44100;
    struct Case { int burstOffset; bool crestFirst; };
    const Case cases[] { { 0, true }, { 1, false }, { 517, true }, { 1023, true }, { 1023, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "burst " << c.burstOffset << " into a block, crest " << (c.crestFirst ? "first" : "last"));

        // 0.3 s at 0.5, 1.5 s at -46 dB, a burst of 40 samples up to about 0.9, 0.5 s at -46 dB.
        std::vector<float> signal;
        for (int i = 0; i < rate * 3 / 10; ++i)
            signal.push_back ((float) (0.5 * std::sin (2.0 * M_PI * 997.0 * i / rate)));
        const auto quiet = [&] (int n) { for (int i = 0; i < n; ++i) signal.push_back ((float) (0.005 * std::sin (0.07 * i))); };
        quiet (1024 * 64 + c.burstOffset - (int) signal.size());
        for (int i = 0; i < 40; ++i)
        {
            const double envelope = c.crestFirst ? 1.0 - i / 80.0 : 0.5 + i / 80.0;
            signal.push_back ((float) (0.9 * envelope * std::sin (M_PI / 2.0 * i + M_PI / 4.0)));
        }
        quiet (rate / 2);

        for (int factor : { 4, 8 })
        {
            TruePeakOversampler skipping, complete;
            skipping.prepare (rate, factor);
            complete.prepare (rate, factor);
            double peak = 0.0, reference = 0.0;

            for (size_t start = 0; start < signal.size(); start += 1024)
            {
                const int n = (int) std::min<size_t> (1024, signal.size() - start);
                peak = std::max (peak, skipping.process (signal.data() + start, n, peak));
                reference = std::max (reference, complete.process (signal.data() + start, n, 0.0));
            }
            peak = std::max (peak, skipping.flush (peak));
            reference = std::max (reference, complete.flush (0.0));

            EXPECT_GT (reference, 0.85) << factor << "x";
            EXPECT_NEAR (peak, reference, reference * 1e-5) << factor << "x";
            EXPECT_GT (skipping.getRestedSamples(), rate / 2) << factor << "x";
            EXPECT_EQ (complete.getRestedSamples(), 0) << factor << "x";
        }
    }
}
