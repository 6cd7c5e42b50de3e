#pragma once

#include <memory>
#include <vector>

/**
    Finds the inter-sample peaks of one channel by band-limited oversampling to
    4 or 8 times the input rate.

    Two linear-phase stages in double precision: libsoxr doubles the rate with
    a steep filter (flat to 0.98 of the input's Nyquist frequency), then a short
    polyphase interpolator of our own goes to the final rate. After the first
    stage the signal fills less than half of its band, so the second stage's
    filter can be short, and its output is bounded by the largest input near it
    times the filter's largest phase gain: stretches that cannot beat the peak
    found so far are skipped without changing the result.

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
        Feeds n samples (read with the given stride) and returns the largest
        magnitude among the oversampled values delivered by this call, or 0.
        Values that cannot exceed `floor` may be left out.
    */
    double process (const float* samples, int stride, int n, double floor);

    /** Pushes out what the filters still hold (end of the file); same result as process. */
    double flush (double floor);

    int getFactor() const noexcept     { return factor; }

private:
    bool ensureConverter();
    double runSecondStage (const double* in, int n, double floor);

    struct Converter;
    std::unique_ptr<Converter> converter;

    int rate = 0, factor = 0;
    int phases = 0;                 // second-stage factor: 2 or 4
    static constexpr int tapsPerPhase = 16;
    std::vector<double> coefficients;   // tapsPerPhase x phases, taps reversed for a forward dot product
    double phaseGainBound = 1.0;        // largest sum of |coefficient| over a phase

    std::vector<double> input, firstStageOut, history;
};
