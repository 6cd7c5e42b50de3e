#include "level/TruePeakOversampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <soxr.h>

struct TruePeakOversampler::Converter
{
    soxr_t soxr = nullptr;
    ~Converter()    { if (soxr != nullptr) soxr_delete (soxr); }
};

namespace
{
    // The largest |x| of finite samples, compared as bit patterns without the
    // sign: for non-negative floats their order is the integers' order, and an
    // integer maximum vectorises where a floating-point one may not.
    float largestMagnitude (const float* x, int n)
    {
        uint32_t largest = 0;
        for (int i = 0; i < n; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, x + i, sizeof (bits));
            bits &= 0x7fffffffu;
            largest = bits > largest ? bits : largest;
        }
        float result;
        std::memcpy (&result, &largest, sizeof (result));
        return result;
    }

    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k)
        {
            const double f = x / (2.0 * k);
            term *= f * f;
            sum += term;
            if (term < sum * 1e-17)
                break;
        }
        return sum;
    }

    // Kaiser beta for about 110 dB of image rejection.
    constexpr double kaiserBeta = 11.0;

    // First stage: 2x, linear phase, flat to 0.98 of Nyquist, single precision.
    soxr_t createFirstStage (int rate)
    {
        soxr_error_t error = nullptr;
        auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        auto quality = soxr_quality_spec (SOXR_20_BITQ | SOXR_LINEAR_PHASE, 0);
        quality.passband_end = 0.98;
        auto runtime = soxr_runtime_spec (1);
        auto* soxr = soxr_create ((double) rate, 2.0 * rate, 1, &error, &io, &quality, &runtime);
        return error == nullptr ? soxr : nullptr;
    }

    // Feeds n samples (none with in == nullptr: flushes) and appends every output.
    void runConverter (soxr_t soxr, const float* in, size_t n, std::vector<float>& out)
    {
        float buffer[4096];
        size_t consumed = 0;

        for (;;)
        {
            size_t used = 0, produced = 0;
            soxr_process (soxr, in == nullptr ? nullptr : in + consumed, in == nullptr ? 0 : n - consumed, &used,
                          buffer, std::size (buffer), &produced);
            consumed += used;
            out.insert (out.end(), buffer, buffer + produced);

            if (in == nullptr ? produced == 0 : (consumed >= n && produced < std::size (buffer)))
                break;
            if (in != nullptr && used == 0 && produced == 0)
                break;
        }
    }
}

TruePeakOversampler::TruePeakOversampler() = default;

TruePeakOversampler::~TruePeakOversampler() = default;

void TruePeakOversampler::prepare (int inputRate, int newFactor)
{
    if (inputRate <= 0 || (newFactor != 4 && newFactor != 8))
        return;

    if (inputRate == rate && newFactor == factor)
        return;

    // The first stage is built when the first samples arrive: channels that a
    // job's files never use cost nothing.
    converter.reset();
    rate = inputRate;
    factor = newFactor;
    phases = factor / 2;

    // Second stage: Kaiser-windowed sinc interpolator with its cut-off at the
    // first stage's Nyquist frequency; the band below 0.245 of the first stage's
    // rate is flat and the images above 0.755 are rejected. Phase q of the
    // output for inputs x[i .. i + 15] lies at i + 7 + q / phases, so phase 0 is
    // x[i + 7] itself and the other phases fall evenly between the inputs.
    const int half = tapsPerPhase / 2;
    coefficients.assign ((size_t) (tapsPerPhase * phases), 0.0f);
    phaseGainBound = 0.0;

    for (int q = 0; q < phases; ++q)
    {
        double taps[tapsPerPhase], sum = 0.0;

        for (int j = 0; j < tapsPerPhase; ++j)
        {
            const double t = (half - 1 - j) + (double) q / phases;   // distance of the output from input j
            const double sinc = t == 0.0 ? 1.0 : std::sin (M_PI * t) / (M_PI * t);
            const double r = t / half;
            taps[j] = sinc * besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (kaiserBeta);
            sum += taps[j];
        }

        // Each phase has unity gain at 0 Hz.
        double absSum = 0.0;
        for (int j = 0; j < tapsPerPhase; ++j)
        {
            const auto c = (float) (taps[j] / sum);
            coefficients[(size_t) (j * phases + q)] = c;
            absSum += std::abs ((double) c);
        }

        phaseGainBound = std::max (phaseGainBound, absSum);
    }

    reset();
}

bool TruePeakOversampler::ensureConverter()
{
    if (converter != nullptr || rate <= 0)
        return converter != nullptr && converter->soxr != nullptr;

    converter = std::make_unique<Converter>();
    converter->soxr = createFirstStage (rate);
    if (converter->soxr == nullptr)
        return false;

    // The first stage's response to an impulse far from both ends gives its
    // reach (in input samples) and the largest sum of |response| over either
    // output phase: no output exceeds that sum times the largest input within
    // its reach, up to the far tail's share, which is taken over all inputs.
    constexpr size_t length = 16384, impulseAt = 4096;
    std::vector<float> impulse (length, 0.0f), response;
    impulse[impulseAt] = 1.0f;

    if (auto* probe = createFirstStage (rate))
    {
        runConverter (probe, impulse.data(), length, response);
        runConverter (probe, nullptr, 0, response);
        soxr_delete (probe);
    }

    double largest = 0.0;
    for (float v : response)
        largest = std::max (largest, (double) std::abs (v));

    size_t extent = 0;
    double phaseSums[2] {}, farSum = 0.0;

    for (size_t i = 0; i < response.size(); ++i)
    {
        const double v = std::abs ((double) response[i]);
        const size_t distance = (size_t) std::abs ((long) i - (long) (2 * impulseAt)) / 2 + 1;
        phaseSums[i % 2] += v;

        if (v > largest * 1e-6)
            extent = std::max (extent, distance);
    }

    for (size_t i = 0; i < response.size(); ++i)
        if ((size_t) std::abs ((long) i - (long) (2 * impulseAt)) / 2 + 1 > extent)
            farSum += std::abs ((double) response[i]);

    const bool measured = largest > 0.5 && extent > 0 && extent < impulseAt / 2;
    chainGainBound = std::max (phaseSums[0], phaseSums[1]) * phaseGainBound * 1.001;
    farTailGain = farSum * phaseGainBound * 1.001;

    // The second stage reaches 8 first-stage samples further (4 inputs), with
    // room to spare. A restart feeds twice the reach again: the outputs it
    // cannot make exactly, and those the first stage held back when it came to
    // rest, then all depend on quiet inputs only.
    reach = (long long) extent + 16;
    primeLength = measured ? (size_t) (2 * reach + 64) : 0;
    return true;
}

double TruePeakOversampler::getGainBound()
{
    return ensureConverter() && primeLength > 0 ? chainGainBound : std::numeric_limits<double>::infinity();
}

void TruePeakOversampler::reset()
{
    if (converter != nullptr && converter->soxr != nullptr)
        soxr_clear (converter->soxr);

    history.assign ((size_t) tapsPerPhase - 1, 0.0f);
    recent.clear();
    resting = false;
    largestInput = 0.0;
    firstStageStart = 0;
    firstStageDelivered = 0;
    inputPosition = 0;
    countFrom = 0;
    loudThrough = 0;
    restedSamples = 0;
}

void TruePeakOversampler::keepRecent (const float* samples, int n)
{
    if (primeLength == 0)
        return;

    if ((size_t) n >= primeLength)
    {
        recent.assign (samples + (size_t) n - primeLength, samples + n);
        return;
    }

    recent.insert (recent.end(), samples, samples + n);
    if (recent.size() > primeLength)
        recent.erase (recent.begin(), recent.end() - (std::ptrdiff_t) primeLength);
}

double TruePeakOversampler::process (const float* samples, int n, double floor)
{
    if (n <= 0 || ! ensureConverter())
        return 0.0;

    const double blockMax = largestMagnitude (samples, n);
    largestInput = std::max (largestInput, blockMax);

    // A stretch is quiet when no output near it can exceed the peak found so far.
    const bool quiet = primeLength > 0 && blockMax * chainGainBound + largestInput * farTailGain <= floor;
    double peak = 0.0;

    if (! quiet)
        loudThrough = inputPosition + n;

    if (resting && ! quiet)
    {
        // Restart on the samples just before this stretch: the first outputs,
        // made with a filter that starts from nothing, lie in the quiet stretch
        // and are left out (unless the restart is at the file's start).
        soxr_clear (converter->soxr);
        history.assign ((size_t) tapsPerPhase - 1, 0.0f);
        firstStageStart = inputPosition - (long long) recent.size();
        firstStageDelivered = 0;
        countFrom = firstStageStart == 0 ? 0 : 2 * reach;
        resting = false;
        peak = runFirstStage (recent.data(), recent.size(), floor);
    }

    if (resting)
        restedSamples += n;
    else
    {
        peak = std::max (peak, runFirstStage (samples, (size_t) n, std::max (floor, peak)));

        // Once every output that a loud sample reaches is out, the first stage rests.
        const long long emittedThrough = firstStageStart + firstStageDelivered / 2;
        resting = quiet && emittedThrough >= loudThrough + reach;
    }

    keepRecent (samples, n);
    inputPosition += n;
    return peak;
}

double TruePeakOversampler::runFirstStage (const float* in, size_t n, double floor)
{
    firstStageOut.clear();
    runConverter (converter->soxr, in, n, firstStageOut);

    const auto produced = (long long) firstStageOut.size();
    const auto skip = (int) std::clamp (countFrom - firstStageDelivered, 0LL, produced);
    firstStageDelivered += produced;

    return runSecondStage (firstStageOut.data() + skip, (int) (produced - skip), floor);
}

double TruePeakOversampler::flush (double floor)
{
    if (converter == nullptr || converter->soxr == nullptr)
        return 0.0;     // nothing was fed

    // A resting first stage holds nothing that could beat the peak.
    if (resting)
        return 0.0;

    firstStageOut.clear();
    runConverter (converter->soxr, nullptr, 0, firstStageOut);

    const auto produced = (long long) firstStageOut.size();
    const auto skip = (int) std::clamp (countFrom - firstStageDelivered, 0LL, produced);
    firstStageDelivered += produced;
    double peak = runSecondStage (firstStageOut.data() + skip, (int) (produced - skip), floor);

    const std::vector<float> zeros ((size_t) tapsPerPhase, 0.0f);
    peak = std::max (peak, runSecondStage (zeros.data(), tapsPerPhase, std::max (floor, peak)));
    return peak;
}

namespace
{
    constexpr int stretch = 32;

    // Phase by phase over a stretch of 32 outputs, each tap one multiply-add
    // across the stretch (8 lanes wide where the processor has them).
    // Not under ThreadSanitizer: the clones' resolver runs before its run-time is set up.
    template <int P>
    #if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__) && ! defined (__SANITIZE_THREAD__)
    __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
    #endif
    float interpolatedPeak (const float* coefficients, const float* x, int count)
    {
        constexpr int taps = TruePeakOversampler::tapsPerPhase;
        float peak = 0.0f;

        for (int q = 0; q < P; ++q)
        {
            float acc[stretch] = {};
            for (int j = 0; j < taps; ++j)
            {
                const float c = coefficients[j * P + q];
                for (int i = 0; i < stretch; ++i)
                    acc[i] += c * x[i + j];
            }
            peak = std::max (peak, largestMagnitude (acc, count));
        }
        return peak;
    }
}

double TruePeakOversampler::runSecondStage (const float* in, int n, double floor)
{
    if (n <= 0)
        return 0.0;

    // The history holds the last 15 inputs in front of the new ones, and room
    // behind them for a whole stretch's reads.
    const int keep = tapsPerPhase - 1;
    history.resize ((size_t) (keep + n + stretch));
    std::copy (in, in + n, history.begin() + keep);
    std::fill (history.begin() + keep + n, history.end(), 0.0f);

    double peak = 0.0;

    for (int start = 0; start < n; start += stretch)
    {
        const int count = std::min (stretch, n - start);
        const float* x = history.data() + start;

        const float localMax = largestMagnitude (x, count + keep);

        // Every output is a dot product of tapsPerPhase inputs with one phase, so
        // none can exceed localMax * phaseGainBound: skip stretches that are no news.
        if (localMax * phaseGainBound <= std::max (floor, peak))
            continue;

        peak = std::max (peak, (double) (phases == 4 ? interpolatedPeak<4> (coefficients.data(), x, count)
                                                     : interpolatedPeak<2> (coefficients.data(), x, count)));
    }

    std::copy (history.begin() + n, history.begin() + n + keep, history.begin());
    history.resize ((size_t) keep);
    return peak;
}
