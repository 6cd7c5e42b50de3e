#include "level/TruePeakOversampler.h"

#include <algorithm>
#include <cmath>
#include <soxr.h>

struct TruePeakOversampler::Converter
{
    soxr_t soxr = nullptr;
    ~Converter()    { if (soxr != nullptr) soxr_delete (soxr); }
};

namespace
{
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
    // rate is flat and the images above 0.755 are rejected.
    const int length = phases * tapsPerPhase;
    const double centre = (length - 1) / 2.0;
    std::vector<double> prototype ((size_t) length);

    for (int n = 0; n < length; ++n)
    {
        const double t = (n - centre) / phases;
        const double sinc = t == 0.0 ? 1.0 : std::sin (M_PI * t) / (M_PI * t);
        const double r = (n - centre) / (centre + 1.0);
        const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (kaiserBeta);
        prototype[(size_t) n] = sinc * window;
    }

    coefficients.assign ((size_t) length, 0.0);
    phaseGainBound = 0.0;

    for (int p = 0; p < phases; ++p)
    {
        double sum = 0.0;
        for (int j = 0; j < tapsPerPhase; ++j)
            sum += prototype[(size_t) (j * phases + p)];

        double absSum = 0.0;
        for (int j = 0; j < tapsPerPhase; ++j)
        {
            // Each phase has unity gain at 0 Hz; taps reversed, tap-major.
            const double c = prototype[(size_t) (j * phases + p)] / sum;
            coefficients[(size_t) ((tapsPerPhase - 1 - j) * phases + p)] = c;
            absSum += std::abs (c);
        }

        phaseGainBound = std::max (phaseGainBound, absSum);
    }

    reset();
}

bool TruePeakOversampler::ensureConverter()
{
    if (converter == nullptr && rate > 0)
    {
        // First stage: 2x, linear phase, flat to 0.98 of Nyquist, double precision throughout.
        converter = std::make_unique<Converter>();
        soxr_error_t error = nullptr;
        auto io = soxr_io_spec (SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        auto quality = soxr_quality_spec (SOXR_20_BITQ | SOXR_LINEAR_PHASE, SOXR_DOUBLE_PRECISION);
        quality.passband_end = 0.98;
        auto runtime = soxr_runtime_spec (1);
        converter->soxr = soxr_create ((double) rate, 2.0 * rate, 1, &error, &io, &quality, &runtime);
    }

    return converter != nullptr && converter->soxr != nullptr;
}

void TruePeakOversampler::reset()
{
    if (converter != nullptr && converter->soxr != nullptr)
        soxr_clear (converter->soxr);

    history.assign ((size_t) tapsPerPhase - 1, 0.0);
}

double TruePeakOversampler::process (const float* samples, int stride, int n, double floor)
{
    if (n <= 0 || ! ensureConverter())
        return 0.0;

    input.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double x = samples[(size_t) i * (size_t) stride];
        input[(size_t) i] = std::isfinite (x) ? x : 0.0;
    }

    double peak = 0.0;
    size_t consumed = 0;
    firstStageOut.resize ((size_t) n * 2 + 256);

    for (;;)
    {
        size_t used = 0, produced = 0;
        soxr_process (converter->soxr, input.data() + consumed, (size_t) n - consumed, &used,
                      firstStageOut.data(), firstStageOut.size(), &produced);
        consumed += used;
        peak = std::max (peak, runSecondStage (firstStageOut.data(), (int) produced, std::max (floor, peak)));

        if (consumed >= (size_t) n && produced < firstStageOut.size())
            break;
        if (used == 0 && produced == 0)
            break;
    }

    return peak;
}

double TruePeakOversampler::flush (double floor)
{
    if (converter == nullptr || converter->soxr == nullptr)
        return 0.0;     // nothing was fed

    double peak = 0.0;
    firstStageOut.resize (std::max<size_t> (firstStageOut.size(), 4096));

    for (;;)
    {
        size_t produced = 0;
        soxr_process (converter->soxr, nullptr, 0, nullptr, firstStageOut.data(), firstStageOut.size(), &produced);
        if (produced == 0)
            break;
        peak = std::max (peak, runSecondStage (firstStageOut.data(), (int) produced, std::max (floor, peak)));
    }

    const std::vector<double> zeros ((size_t) tapsPerPhase, 0.0);
    peak = std::max (peak, runSecondStage (zeros.data(), tapsPerPhase, std::max (floor, peak)));
    return peak;
}

namespace
{
    // Every phase of the interpolator for each input position: coefficients are
    // laid out tap-major (tap j of phase p at j * P + p), so the phases form one
    // short vector and each tap is a single multiply-add across them.
    // Not under ThreadSanitizer: the clones' resolver runs before its run-time is set up.
    template <int P>
    #if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__) && ! defined (__SANITIZE_THREAD__)
    __attribute__ ((target_clones ("avx2", "default")))
    #endif
    double interpolatedPeak (const double* coefficients, const double* x, int n, int taps)
    {
        double peak = 0.0;
        for (int i = 0; i < n; ++i)
        {
            double acc[P] = {};
            for (int j = 0; j < taps; ++j)
                for (int p = 0; p < P; ++p)
                    acc[p] += coefficients[j * P + p] * x[i + j];
            for (int p = 0; p < P; ++p)
                peak = std::max (peak, std::abs (acc[p]));
        }
        return peak;
    }
}

double TruePeakOversampler::runSecondStage (const double* in, int n, double floor)
{
    if (n <= 0)
        return 0.0;

    const int keep = tapsPerPhase - 1;
    history.resize ((size_t) (keep + n));
    std::copy (in, in + n, history.begin() + keep);

    double peak = 0.0;
    constexpr int stretch = 32;

    for (int start = 0; start < n; start += stretch)
    {
        const int count = std::min (stretch, n - start);
        const double* x = history.data() + start;

        double localMax = 0.0;
        for (int i = 0; i < count + keep; ++i)
            localMax = std::max (localMax, std::abs (x[i]));

        // Every output is a dot product of tapsPerPhase inputs with one phase, so
        // none can exceed localMax * phaseGainBound: skip stretches that are no news.
        if (localMax * phaseGainBound <= std::max (floor, peak))
            continue;

        peak = std::max (peak, phases == 4 ? interpolatedPeak<4> (coefficients.data(), x, count, tapsPerPhase)
                                           : interpolatedPeak<2> (coefficients.data(), x, count, tapsPerPhase));
    }

    std::copy (history.end() - keep, history.end(), history.begin());
    history.resize ((size_t) keep);
    return peak;
}
