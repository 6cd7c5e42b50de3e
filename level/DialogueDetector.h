#pragma once

#include <array>
#include <memory>
#include <vector>

/**
    Decides twice a second whether the last two seconds of programme are speech.

    The meter feeds it every measured block; it mixes the block to mono, scales
    it to 16-bit steps, resamples it to 16 kHz and, per 1024-sample frame, keeps
    spectral slope, energy, variance, spectral flux and zero-crossing histories.
    Every eighth frame a boosted-stump classifier scores seven features; the
    last four scores decide. Only 32000, 44100 and 48000 Hz inputs are handled
    (create() answers null for other rates).

    Used on the script job's worker thread only.
*/
class DialogueDetector
{
public:
    /** A run of sub-block record indices [first, end) in steps of 10 that holds no speech. */
    struct Span { int first, end; };

    static std::unique_ptr<DialogueDetector> create (int sampleRate);

    /**
        Consumes one block of interleaved frames. centreChannel is the channel
        used for 5 and 6 channels. nextIndex is the meter's next record index;
        non-speech spans found while consuming the block are appended to spans.
    */
    void feed (const float* interleaved, int frames, int numChannels, int centreChannel,
               int nextIndex, std::vector<Span>& spans);

    int getDecision() const noexcept        { return decision; }
    int getSampleCount() const noexcept     { return sampleCount; }

    /** The seven features of the latest classification (for tests and tuning). */
    const std::array<double, 7>& getFeatures() const noexcept { return features; }

    /** Radix-2 FFT in place on separate real and imaginary arrays; n a power of two up to 1024 (others are left as they are). */
    static void fft (double* re, double* im, int n);

    explicit DialogueDetector (int sampleRate);

private:
    static constexpr int frameLength = 1024;
    static constexpr int chunkLength = 512;

    static constexpr int maxFftSize = 1024;
    static const std::vector<double>& twiddleTable();

    void processChunk();
    bool resampleFrame();
    void analyseFrame();
    void classify();
    double autocorrelationPeak (const std::vector<double>& values, int fftSize, int minLag, int maxLag,
                                std::vector<double>* smoothingHistory);

    int rate = 0;
    int upFactor = 1, downFactor = 1, inputPerFrame = 0;
    std::vector<std::vector<double>> phaseFilters;  // prototype taps (floats) split by phase, oldest input first
    bool folded = false;                             // one symmetric phase (no up-sampling)
    std::vector<double> history;                     // doubled ring for contiguous dot products
    int historySize = 0, historyWrite = 0, phase = 0;

    std::vector<float> inputRing;                    // 16-bit-scaled mono input
    int inputRead = 0, inputCount = 0;

    std::array<float, chunkLength> monoFrame {};
    int monoFill = 0;
    int sampleCount = 0;

    std::array<double, frameLength> frame {};
    std::array<double, 512> window512 {};
    std::array<double, frameLength> window1024 {};
    std::array<double, 512> previousMagnitudes {};

    std::array<float, 64> slopeRing {};      int slopeWrite = 0;
    std::array<float, 16> peakRing {};       int peakWrite = 0;
    std::array<float, 64> energyRing64 {};   int energy64Write = 0;
    std::array<float, 128> energyRing {};    int energyWrite = 0;
    std::array<float, 128> varianceRing {};  int varianceWrite = 0;
    std::array<float, 32> fluxRing {};       int fluxWrite = 0;
    std::array<float, 128> zcrRingA {};      int zcrAWrite = 0;   bool zcrAPositive = true;
    std::array<float, 128> zcrRingB {};      int zcrBWrite = 0;   bool zcrBPositive = true;
    std::array<float, 4> scoreRing {};       int scoreWrite = 0;

    std::vector<double> varianceAutocorrHistory;     // the two previous sequences, older first
    std::array<double, 7> features {};

    int frameCounter = 0;
    int decision = -1;
    int lastSpanFirst = -1, lastSpanEnd = -1;

    std::vector<double> fftRe, fftIm;
};
