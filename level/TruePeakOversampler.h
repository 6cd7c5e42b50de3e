#pragma once

#include <memory>
#include <vector>

/**
    Finds the inter-sample peaks of one channel by band-limited oversampling to
    4 or 8 times the input rate.

    Two linear-phase stages in single precision: libsoxr doubles the rate with
    a steep filter (flat to 0.98 of the input's Nyquist frequency), then a short
    polyphase interpolator of our own goes to the final rate. The interpolator's
    first phase passes the first stage's samples through unchanged, so every
    output point of the first stage is also one of the final rate's.

    After the first stage the signal fills less than half of its band, so the
    second stage's filter can be short, and its output is bounded by the
    largest input near it times the filter's largest phase gain: stretches that
    cannot beat the peak found so far are skipped without changing the result.
    The same holds for the whole chain with the first stage's gain bound, so a
    stretch of input that cannot beat the peak is not resampled at all: the
    first stage is restarted on the samples just before the next stretch that
    can (history enough to fill its filter), and nothing it delivers before
    that stretch is counted.

    Used on the script job's worker thread only.
*/
class TruePeakOversampler
{
public:
    TruePeakOversampler();
    ~TruePeakOversampler();

    /** Builds the converter for the input rate and factor (4 or 8); keeps it when both are unchanged. */
    void prepare (int inputRate, int factor);

    /** Forgets all signal held in the filters (a new file starts). */
    void reset();

    /**
        Feeds n contiguous samples (non-finite ones must have been replaced) and
        returns the largest magnitude among the oversampled values delivered by
        this call, or 0. Values that cannot exceed `floor` may be left out.
    */
    double process (const float* samples, int n, double floor);

    /** Pushes out what the filters still hold (end of the file); same result as process. */
    double flush (double floor);

    int getFactor() const noexcept     { return factor; }

    /**
        No oversampled value exceeds this many times the largest input
        magnitude; infinity when the converter could not be built or measured.
    */
    double getGainBound();

    /** Input samples of this file that the first stage did not resample. */
    long long getRestedSamples() const noexcept    { return restedSamples; }

    static constexpr int tapsPerPhase = 16;

private:
    bool ensureConverter();
    double runFirstStage (const float* in, size_t n, double floor);
    double runSecondStage (const float* in, int n, double floor);
    void keepRecent (const float* samples, int n);

    struct Converter;
    std::unique_ptr<Converter> converter;

    int rate = 0, factor = 0;
    int phases = 0;                         // second-stage factor: 2 or 4
    std::vector<float> coefficients;        // tapsPerPhase x phases, tap-major
    double phaseGainBound = 1.0;            // largest sum of |coefficient| over a phase
    double chainGainBound = 1.0;            // bound of the whole chain's output over its input's magnitude
    double farTailGain = 0.0;               // the share of the first stage's response beyond its reach
    long long reach = 0;                    // input samples on either side that an output depends on
    size_t primeLength = 0;                 // input samples a restart feeds again; 0: never rest

    // Positions in input samples since the file's start.
    long long inputPosition = 0;            // samples taken so far
    long long firstStageStart = 0;          // where the first stage's current run started
    long long firstStageDelivered = 0;      // its outputs (two per input sample) since then
    long long countFrom = 0;                // its first output that the second stage counts
    long long loudThrough = 0;              // end of the last stretch that could beat the peak
    long long restedSamples = 0;
    double largestInput = 0.0;

    bool resting = false;                   // the first stage is stopped over a quiet stretch
    std::vector<float> recent;              // the last primeLength input samples
    std::vector<float> firstStageOut, history;
};
