/*
 * Classifies audio in steps of chunkLength frames. feed folds each frame to mono, and processChunk
 * moves each finished chunk into an input ring at 16-bit scale. resampleFrame turns inputPerFrame
 * samples into a 1024-sample frame at 16 kHz with a polyphase low-pass. analyseFrame adds spectral
 * slopes, quarter energies, variances, zero crossings and spectral flux to rings of recent values.
 * Every eighth frame, classify turns those rings into seven features and scores them with a fixed
 * sum of decision stumps. It sets decision from the sign of the summed recent scores, and feed
 * records a span for each new chunk position while decision is 0.
 */
#include "level/DialogueDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace
{
    // One decision stump votes plus or minus polarity, times weight, depending on which side of
    // threshold features[feature] lies.
    struct Stump { int feature; double threshold; double polarity; double weight; };

    // The fixed stump list summed in classify; every feature index in it lies in 0..6.
    constexpr Stump stumps[] = {
        { 0, 5.6945539, 1, 1.1238070 },   { 3, 1.4440700, 1, 0.7656970 },   { 4, 0.8448870, -1, 0.4127010 },
        { 0, 5.8078818, 1, 0.4265700 },   { 6, 0.2454400, -1, 0.4589080 },  { 5, 0.2009220, -1, 0.3263100 },
        { 5, 0.1961270, -1, 0.2922870 },  { 0, 5.8242502, 1, 0.3066040 },   { 4, 0.8625230, -1, 0.2623620 },
        { 1, -10.8856573, 1, 0.1471200 }, { 2, 6.0422840, 1, 0.0843140 },   { 0, 5.8208809, 1, 0.0779290 },
        { 5, 0.1942030, -1, 0.0465050 },  { 2, 5.9747090, 1, 0.1011530 },   { 0, 5.8188052, 1, 0.0239840 },
        { 5, 0.1941480, -1, 0.0143210 },  { 4, 0.8669230, -1, 0.0453370 },  { 5, 0.1949210, -1, 0.0223340 },
        { 0, 5.8200679, 1, 0.0157770 },   { 4, 0.8680660, -1, 0.0191200 },
    };

    // write advances and wraps at N, so after each push it names the oldest slot; classify relies
    // on this to read rings oldest first.
    template <size_t N>
    void push (std::array<float, N>& ring, int& write, double value)
    {
        ring[(size_t) write] = (float) value;
        write = (write + 1) % (int) N;
    }

    // Averages all N slots regardless of the write position, so order does not matter here.
    template <size_t N>
    double mean (const std::array<float, N>& ring)
    {
        double sum = 0.0;
        for (float v : ring)
            sum += v;
        return sum / (double) N;
    }

    // The mean of (v − m)^order over all N slots; classify uses orders 2 and 3.
    template <size_t N>
    double centralMoment (const std::array<float, N>& ring, double m, int order)
    {
        double sum = 0.0;
        for (float v : ring)
            sum += std::pow ((double) v - m, order);
        return sum / (double) N;
    }

    // Taps and inputs are floats held as doubles, so every product is exact and
    // the sums below differ from a single running sum only in the order of their
    // roundings. Four vectors of partial sums keep the vector units busy
    // instead of waiting on one addition chain. (Vectors are only ever passed
    // by reference: their by-value ABI differs between the clones.)
    using Vec4 = double __attribute__ ((vector_size (32)));
    using Lanes4 = long long __attribute__ ((vector_size (32)));

    // memcpy loads and stores remove any alignment requirement on the double arrays.
    inline void multiplyAdd (Vec4& sum, const double* h, const double* x)
    {
        Vec4 hv, xv;
        std::memcpy (&hv, h, sizeof (hv));
        std::memcpy (&xv, x, sizeof (xv));
        sum += hv * xv;
    }

    // h[0..3] times (x[0..3] + the mirrored inputs mirror[0], mirror[-1], ...).
    inline void multiplyAddPairs (Vec4& sum, const double* h, const double* x, const double* mirror)
    {
        Vec4 hv, xv, mv;
        std::memcpy (&hv, h, sizeof (hv));
        std::memcpy (&xv, x, sizeof (xv));
        // mirror − 3 loads mirror[-3..0]; the shuffle reverses them, so lane 0 pairs x[0] with
        // mirror[0], lane 1 pairs x[1] with mirror[-1], and so on.
        std::memcpy (&mv, mirror - 3, sizeof (mv));
       #if defined (__clang__)
        sum += hv * (xv + __builtin_shufflevector (mv, mv, 3, 2, 1, 0));
       #else
        sum += hv * (xv + __builtin_shuffle (mv, Lanes4 { 3, 2, 1, 0 }));
       #endif
    }

    inline double sumOf (const Vec4& a, const Vec4& b, const Vec4& c, const Vec4& d)
    {
        // Sums the four accumulators pairwise, then their four lanes pairwise.
        const Vec4 v = (a + b) + (c + d);
        return (v[0] + v[1]) + (v[2] + v[3]);
    }

    #if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__) && ! defined (__SANITIZE_THREAD__)
    // Sums h[j]·x[j] for j < n, sixteen products per pass in four accumulators, then a scalar
    // tail. For n = 177, 11 passes cover 176 terms and the tail adds one. On GCC for x86-64, a
    // second clone for x86-64-v3 is chosen when the program loads.
    __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
    #endif
    double dotProduct (const double* h, const double* x, int n)
    {
        Vec4 a {}, b {}, c {}, d {};
        int j = 0;
        for (; j + 16 <= n; j += 16)
        {
            multiplyAdd (a, h + j, x + j);
            multiplyAdd (b, h + j + 4, x + j + 4);
            multiplyAdd (c, h + j + 8, x + j + 8);
            multiplyAdd (d, h + j + 12, x + j + 12);
        }
        double tail = 0.0;
        for (; j < n; ++j)
            tail += h[j] * x[j];
        return sumOf (a, b, c, d) + tail;
    }

    // The same for a symmetric filter of odd length: each pair of inputs that
    // share a tap is added first (exactly, for samples of 16-bit scale) and
    // multiplied once.
    #if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__) && ! defined (__SANITIZE_THREAD__)
    __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
    #endif
    double foldedDotProduct (const double* h, const double* x, int n)
    {
        const int half = n / 2;
        // mirror starts at the newest input, so x[j] pairs with x[n − 1 − j].
        const double* mirror = x + n - 1;
        Vec4 a {}, b {}, c {}, d {};
        int j = 0;
        // For n = 193 (48 kHz), half is 96: six passes cover every pair and leave only the centre
        // tap. For n = 129 (32 kHz), half is 64 and four passes do it.
        for (; j + 16 <= half; j += 16)
        {
            multiplyAddPairs (a, h + j, x + j, mirror - j);
            multiplyAddPairs (b, h + j + 4, x + j + 4, mirror - j - 4);
            multiplyAddPairs (c, h + j + 8, x + j + 8, mirror - j - 8);
            multiplyAddPairs (d, h + j + 12, x + j + 12, mirror - j - 12);
        }
        // The centre tap has no partner and is multiplied alone; the loop adds any pairs the
        // passes left.
        double tail = h[half] * x[half];
        for (; j < half; ++j)
            tail += h[j] * (x[j] + mirror[-j]);
        return sumOf (a, b, c, d) + tail;
    }

    // Returns the smallest power of two at least n, or 1 for n of 1 or less.
    int nextPowerOfTwo (int n)
    {
        int p = 1;
        while (p < n)
            p <<= 1;
        return p;
    }
}

std::unique_ptr<DialogueDetector> DialogueDetector::create (int sampleRate)
{
    // Only these three rates have resampling ratios; any other rate gives an empty pointer.
    if (sampleRate != 32000 && sampleRate != 44100 && sampleRate != 48000)
        return {};

    return std::make_unique<DialogueDetector> (sampleRate);
}

DialogueDetector::DialogueDetector (int sampleRate) : rate (sampleRate)
{
    // Each ratio brings the input to 16 kHz: 48000/3, 44100·160/441 and 32000/2. inputPerFrame is
    // 1024·downFactor/upFactor rounded up: 3072, 2822.4 → 2823 and 2048.
    if (rate == 48000)      { upFactor = 1;   downFactor = 3;   inputPerFrame = 3072; }
    else if (rate == 44100) { upFactor = 160; downFactor = 441; inputPerFrame = 2823; }
    else                    { upFactor = 1;   downFactor = 2;   inputPerFrame = 2048; }

    // Symmetric windowed-sinc low-pass at the up-sampled rate, cut off at 7.6 kHz,
    // with a gain of 0.99 per phase at 0 Hz.
    const int taps = 64 * downFactor + 1;
    // The filter has 64·downFactor + 1 taps: 193, 28225 and 129 for 48, 44.1 and 32 kHz. It runs
    // at rate·upFactor, so cutoff is a fraction of that rate.
    const double upRate = (double) rate * upFactor;
    const double cutoff = 7600.0 / upRate;
    const double centre = (taps - 1) / 2.0;
    std::vector<double> prototype ((size_t) taps);
    double sum = 0.0;

    for (int n = 0; n < taps; ++n)
    {
        const double t = n - centre;
        // The t = 0 term is the sinc's limit, 2·cutoff; the window is a Hamming window over the
        // taps.
        const double sinc = t == 0.0 ? 2.0 * cutoff : std::sin (2.0 * M_PI * cutoff * t) / (M_PI * t);
        const double w = 0.54 - 0.46 * std::cos (2.0 * M_PI * n / (taps - 1));
        prototype[(size_t) n] = sinc * w;
        sum += prototype[(size_t) n];
    }

    // Each phase's taps are stored oldest input first, for a forward dot product.
    phaseFilters.assign ((size_t) upFactor, {});
    // Phase p takes taps p, p + upFactor, and so on. Dividing by sum and multiplying by upFactor
    // gives the phases an average gain of 0.99 at 0 Hz. Rounding each tap through float keeps
    // every float-by-float product exact in double.
    for (int p = 0; p < upFactor; ++p)
    {
        auto& h = phaseFilters[(size_t) p];
        for (int n = p; n < taps; n += upFactor)
            h.push_back ((double) (float) (prototype[(size_t) n] * 0.99 * upFactor / sum));
        // After reversal, h[0] multiplies the oldest input of the window.
        std::reverse (h.begin(), h.end());
    }

    // Without up-sampling the one phase is the whole symmetric filter: made
    // exactly symmetric, its mirrored inputs share one multiplication.
    folded = upFactor == 1;
    if (folded)
    {
        auto& h = phaseFilters[0];
        // Copying the first half over the second removes rounding differences between mirrored
        // taps, so foldedDotProduct may add each mirrored input pair before multiplying.
        for (size_t j = 0; j < h.size() / 2; ++j)
            h[h.size() - 1 - j] = h[j];
    }

    // The history holds ceil(taps/upFactor) samples, rounded up to a power of two: 193 → 256,
    // 28225/160 = 176.4 → 177 → 256, and 129 → 256.
    historySize = nextPowerOfTwo ((taps + upFactor - 1) / upFactor);
    // The history is doubled: each sample is written twice, historySize apart, so any filter
    // window can be read contiguously without wrapping.
    history.assign ((size_t) historySize * 2, 0.0);
    // The ring holds 8192 samples, well over the 3072 that the largest frame draws.
    inputRing.assign (8192, 0.0f);

    // Hamming windows sampled at half-sample offsets, for the 512-point slope transforms and the
    // 1024-point flux transform.
    for (int n = 0; n < 512; ++n)
        window512[(size_t) n] = 0.54 - 0.46 * std::cos (2.0 * M_PI * (n + 0.5) / 512.0);
    for (int n = 0; n < frameLength; ++n)
        window1024[(size_t) n] = 0.54 - 0.46 * std::cos (2.0 * M_PI * (n + 0.5) / 1024.0);

    fftRe.resize (frameLength);
    fftIm.resize (frameLength);
}

void DialogueDetector::fft (double* re, double* im, int n)
{
    // Sizes outside 2..maxFftSize leave the data untouched.
    if (n < 2 || n > maxFftSize)
        return;

    // Bit-reversal permutation, with j tracking the reversed index of i, so the butterflies below
    // run in place.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }

    const double* w = twiddleTable().data();

    // Stage len combines values half apart with its len/2 twiddles, and w then moves past them,
    // matching twiddleTable's layout.
    for (int len = 2; len <= n; len <<= 1)
    {
        const int half = len / 2;

        for (int start = 0; start < n; start += len)
        {
            double* aRe = re + start;
            double* aIm = im + start;
            double* bRe = aRe + half;
            double* bIm = aIm + half;

            for (int k = 0; k < half; ++k)
            {
                const double cRe = w[2 * k], cIm = w[2 * k + 1];
                const double tRe = bRe[k] * cRe - bIm[k] * cIm;
                const double tIm = bRe[k] * cIm + bIm[k] * cRe;
                bRe[k] = aRe[k] - tRe;  bIm[k] = aIm[k] - tIm;
                aRe[k] += tRe;          aIm[k] += tIm;
            }
        }

        w += 2 * half;
    }
}

// Built once, as a function-local static. Stages 2..1024 hold 1 + 2 + ... + 512 = 1023 complex
// factors e^(−2πik/len), for k < len/2.
const std::vector<double>& DialogueDetector::twiddleTable()
{
    // Stage by stage (len = 2, 4, ..., 1024), each from a rotation recurrence:
    // a transform of n points uses the stages up to len = n, a prefix.
    static const auto table = []
    {
        std::vector<double> t;
        for (int len = 2; len <= maxFftSize; len <<= 1)
        {
            const double angle = -2.0 * M_PI / len;
            const double wRe = std::cos (angle), wIm = std::sin (angle);
            double cRe = 1.0, cIm = 0.0;

            for (int k = 0; k < len / 2; ++k)
            {
                t.push_back (cRe);
                t.push_back (cIm);
                // Each factor is the previous one times one rotation, so no sine or cosine is
                // evaluated inside a stage.
                const double nRe = cRe * wRe - cIm * wIm;
                cIm = cRe * wIm + cIm * wRe;
                cRe = nRe;
            }
        }
        return t;
    }();

    return table;
}

void DialogueDetector::feed (const float* interleaved, int frames, int numChannels, int centreChannel,
                             int nextIndex, std::vector<Span>& spans)
{
    // chunkInBlock counts chunks within this call only, so positions restart from nextIndex each
    // time feed is called.
    int chunkInBlock = 0;

    for (int f = 0; f < frames; ++f)
    {
        const float* x = interleaved + (size_t) f * (size_t) numChannels;
        float mono;

        // A single channel is used as it is. Five or more channels use the centre channel, or
        // channel 0 if that index is out of range. Two to four channels are averaged.
        if (numChannels == 1)
            mono = x[0];
        else if (numChannels >= 5)
            mono = x[centreChannel >= 0 && centreChannel < numChannels ? centreChannel : 0];
        else
        {
            float sum = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                sum += x[c];
            mono = sum / (float) numChannels;
        }

        // NaN and infinite samples enter as silence, so they cannot spread through the filters and
        // rings.
        monoFrame[(size_t) monoFill++] = std::isfinite (mono) ? mono : 0.0f;

        if (monoFill == chunkLength)
        {
            monoFill = 0;
            processChunk();
            sampleCount += chunkLength;

            // Records are 10 ms apart; the decision covers the chunk as it was about 2 s ago.
            auto position = [&] (int j)
            {
                return nextIndex + 2.0 - 204.8 + 100.0 * (chunkLength * j - 1024) / (double) rate;
            };
            // Both ends are cut to multiples of 10, and the span is at least 10 wide: positions
            // 51.2 and 58.0 give first 50 and end 50, and end is then raised to 60.
            const int first = 10 * (int) ((int) position (chunkInBlock) / 10);
            int end = 10 * (int) ((int) position (chunkInBlock + 1) / 10);
            end = std::max (end, first + 10);
            ++chunkInBlock;

            // A negative first is dropped, and a chunk that lands on the same span as the previous
            // one adds nothing, so each span is listed once.
            if (first < 0 || (first == lastSpanFirst && end == lastSpanEnd))
                continue;

            lastSpanFirst = first;
            lastSpanEnd = end;

            // The last span is updated whatever the decision, so a span passed while decision was
            // 1 is never recorded later.
            if (decision == 0)
                spans.push_back ({ first, end });
        }
    }
}

void DialogueDetector::processChunk()
{
    const int size = (int) inputRing.size();

    // Samples are scaled to 16-bit scale (±32768). Once the ring holds 8192 samples, the rest of
    // the chunk is not stored.
    for (int i = 0; i < chunkLength && inputCount < size; ++i)
    {
        inputRing[(size_t) ((inputRead + inputCount) % size)] = monoFrame[(size_t) i] * 32768.0f;
        ++inputCount;
    }

    while (inputCount >= inputPerFrame)
    {
        // resampleFrame returns false when input runs out mid-frame; the loop then stops and waits
        // for the next chunk.
        if (! resampleFrame())
            break;
        analyseFrame();
    }
}

bool DialogueDetector::resampleFrame()
{
    const int size = (int) inputRing.size();

    // Input below one 16-bit step counts as digital silence.
    bool audible = false;
    // Looks at the input this frame will draw. If no sample reaches 1.0 (one 16-bit step), the
    // whole stretch is zeroed, so noise below that level reaches the features as exact silence.
    for (int i = 0; i < inputPerFrame && ! audible; ++i)
        audible = std::abs (inputRing[(size_t) ((inputRead + i) % size)]) >= 1.0f;

    if (! audible)
        for (int i = 0; i < inputPerFrame; ++i)
            inputRing[(size_t) ((inputRead + i) % size)] = 0.0f;

    // Each output uses the current phase's filter over the history. phase then advances by
    // downFactor, and every wrap past upFactor pulls in one input sample. At 48 kHz each output
    // takes 3 inputs. At 44.1 kHz phase grows by 441 per output, so each output takes 2 or 3
    // inputs (441/160 ≈ 2.76 on average).
    for (int out = 0; out < frameLength; ++out)
    {
        const auto& h = phaseFilters[(size_t) phase];
        const auto length = (int) h.size();
        // Points at the oldest of the length samples ending at the newest; the doubled history
        // makes them contiguous.
        const double* x = history.data() + historyWrite + historySize - (length - 1);   // oldest sample used
        frame[(size_t) out] = folded ? foldedDotProduct (h.data(), x, length) : dotProduct (h.data(), x, length);

        phase += downFactor;
        while (phase >= upFactor)
        {
            phase -= upFactor;
            if (inputCount == 0)
                return false;

            const float sample = inputRing[(size_t) inputRead];
            inputRead = (inputRead + 1) % size;
            --inputCount;

            // Each sample goes into both copies of the history.
            historyWrite = (historyWrite + 1) % historySize;
            history[(size_t) historyWrite] = sample;
            history[(size_t) (historyWrite + historySize)] = sample;
        }
    }

    return true;
}

void DialogueDetector::analyseFrame()
{
    // Spectral slope of each half.
    for (int half = 0; half < 2; ++half)
    {
        const double* x = frame.data() + half * 512;
        double absSum = 0.0, sum = 0.0, maxMag = 0.0;
        for (int n = 0; n < 512; ++n)
        {
            absSum += std::abs (x[n]);
            sum += x[n];
            maxMag = std::max (maxMag, std::abs (x[n]));
        }

        double slope = 0.0;

        // A half with a mean absolute level under 10 (5120 over 512 samples) gets a slope of 0 and
        // leaves the peak ring unchanged.
        if (absSum >= 5120.0)
        {
            push (peakRing, peakWrite, std::max (1.0, maxMag));
            // Dividing by the largest recent half-frame peak, at least 1, keeps the spectrum's
            // scale steady across levels.
            const double g = std::max (1.0, (double) *std::max_element (peakRing.begin(), peakRing.end()));
            const double m = sum / 512.0;

            for (int n = 0; n < 512; ++n)
            {
                fftRe[(size_t) n] = (x[n] - m) * window512[(size_t) n] / g;
                fftIm[(size_t) n] = 0.0;
            }

            fft (fftRe.data(), fftIm.data(), 512);

            double sumK = 0.0, sumD = 0.0, sumKD = 0.0;
            for (int k = 0; k < 256; ++k)
            {
                const double power = fftRe[(size_t) k] * fftRe[(size_t) k] + fftIm[(size_t) k] * fftIm[(size_t) k];
                // Zero-power bins count as −120 dB instead of minus infinity.
                const double d = power > 0.0 ? 10.0 * std::log10 (power) : -120.0;
                sumK += k;
                sumD += d;
                sumKD += k * d;
            }

            // The least-squares slope of dB against bin for k = 0..255. Its denominator is 256·Σk²
            // − (Σk)² = 256·5559680 − 32640² = 357908480.
            slope = (256.0 * sumKD - sumK * sumD) / 357908480.0;
        }

        push (slopeRing, slopeWrite, slope);
    }

    // Quarter energies, variances and zero crossings.
    for (int q = 0; q < 4; ++q)
    {
        const double* x = frame.data() + q * 256;
        double sum = 0.0, sumSq = 0.0;
        int crossingsA = 0, crossingsB = 0;

        for (int n = 0; n < 256; ++n)
        {
            sum += x[n];
            sumSq += x[n] * x[n];

            // Both counters use the same sign rule and keep their sign state across quarters and
            // frames; a sample of exactly 0 never flips it.
            if ((zcrAPositive && x[n] < 0.0) || (! zcrAPositive && x[n] > 0.0)) { zcrAPositive = ! zcrAPositive; ++crossingsA; }
            if ((zcrBPositive && x[n] < 0.0) || (! zcrBPositive && x[n] > 0.0)) { zcrBPositive = ! zcrBPositive; ++crossingsB; }
        }

        const double m = sum / 256.0;
        double variance = 0.0;
        for (int n = 0; n < 256; ++n)
            variance += (x[n] - m) * (x[n] - m);

        // Energy is the quarter's mean square; the variance below is taken about the quarter's own
        // mean.
        push (energyRing64, energy64Write, sumSq / 256.0);
        push (energyRing, energyWrite, sumSq / 256.0);
        push (varianceRing, varianceWrite, variance / 256.0);
        push (zcrRingA, zcrAWrite, crossingsA);
        push (zcrRingB, zcrBWrite, crossingsB);
    }

    // Spectral flux between this frame and the previous one.
    {
        // Dividing by the frame's largest magnitude, at least 1, keeps the transform's input
        // within ±1.
        double maxMag = 1.0;
        for (double v : frame)
            maxMag = std::max (maxMag, std::abs (v));

        for (int n = 0; n < frameLength; ++n)
        {
            fftRe[(size_t) n] = frame[(size_t) n] / maxMag * window1024[(size_t) n];
            fftIm[(size_t) n] = 0.0;
        }

        fft (fftRe.data(), fftIm.data(), frameLength);

        // r is the frame's RMS magnitude over all 1024 bins (by Parseval, the
        // windowed frame's energy), so the flux does not depend on the level.
        std::array<double, 512> magnitudes;
        double power = 0.0;
        for (int k = 0; k < frameLength; ++k)
        {
            const double p = fftRe[(size_t) k] * fftRe[(size_t) k] + fftIm[(size_t) k] * fftIm[(size_t) k];
            if (k < 512)
                magnitudes[(size_t) k] = std::sqrt (p);
            power += p;
        }

        double r = std::sqrt (power / 1024.0);
        // An all-zero frame gives r = 0; 1 is used to avoid dividing by zero.
        if (r == 0.0)
            r = 1.0;

        double flux = 0.0;
        // Only bins 7..499 count; the lowest and highest bins are left out.
        for (int k = 7; k <= 499; ++k)
        {
            const double d = (magnitudes[(size_t) k] - previousMagnitudes[(size_t) k]) / r;
            flux += d * d;
        }

        previousMagnitudes = magnitudes;
        push (fluxRing, fluxWrite, flux);
    }

    // classify runs once every eight frames.
    if (++frameCounter >= 8)
    {
        frameCounter = 0;
        classify();
    }
}

double DialogueDetector::autocorrelationPeak (const std::vector<double>& values, int fftSize, int minLag, int maxLag,
                                              std::vector<double>* smoothingHistory)
{
    // Values are copied into zeros; padding 128 values to 256 and 256 values to 512 keeps the
    // circular autocorrelation from wrapping lags together.
    std::vector<double> re ((size_t) fftSize, 0.0), im ((size_t) fftSize, 0.0);
    std::copy (values.begin(), values.end(), re.begin());

    fft (re.data(), im.data(), fftSize);
    for (int k = 0; k < fftSize; ++k)
    {
        // Squared magnitudes form the power spectrum. The forward transform's scale falls on every
        // lag alike and cancels in the final ratio.
        re[(size_t) k] = re[(size_t) k] * re[(size_t) k] + im[(size_t) k] * im[(size_t) k];
        im[(size_t) k] = 0.0;
    }
    fft (re.data(), im.data(), fftSize);   // the power spectrum is real and even: its transform is the autocorrelation

    const size_t lags = (size_t) maxLag + 1;
    std::vector<double> sequence (re.begin(), re.begin() + (std::ptrdiff_t) lags);

    // Across calls the result is 0.25·older + 0.5·previous + current; the history keeps the raw
    // sequences, not the smoothed ones.
    if (smoothingHistory != nullptr)
    {
        // Two previous sequences kept, older first.
        auto& h = *smoothingHistory;
        if (h.size() != lags * 2)
            h.assign (lags * 2, 0.0);

        std::vector<double> smoothed (lags);
        for (size_t i = 0; i < lags; ++i)
            smoothed[i] = 0.25 * h[i] + 0.5 * h[lags + i] + sequence[i];

        std::copy (h.begin() + (std::ptrdiff_t) lags, h.end(), h.begin());
        std::copy (sequence.begin(), sequence.end(), h.begin() + (std::ptrdiff_t) lags);
        sequence = smoothed;
    }

    // With no energy at lag 0 (or a NaN), the result is 0 instead of a division.
    if (! (sequence[0] > 0.0))
        return 0.0;

    double best = -1.0e300;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, sequence[(size_t) lag]);

    // Returns the highest value in [minLag, maxLag] relative to lag 0.
    return best / sequence[0];
}

void DialogueDetector::classify()
{
    auto& F = features;

    const double fluxMean = mean (fluxRing);
    // F[0] is the log of the mean flux, or 0 when that mean is 0.
    F[0] = fluxMean > 0.0 ? std::log (fluxMean) : 0.0;

    const double slopeMean = mean (slopeRing);
    const double m3Slope = centralMoment (slopeRing, slopeMean, 3);
    // F[1] is the log magnitude of the slopes' third central moment.
    F[1] = m3Slope != 0.0 ? std::log (std::abs (m3Slope)) : 0.0;

    const double energyMean = mean (energyRing);
    int drops = 0;
    // F[2] counts ring neighbours where energy falls from above a quarter of the mean to below it.
    for (int i = 0; i < 127; ++i)
        if (4.0 * energyRing[(size_t) i] > energyMean && energyMean > 4.0 * energyRing[(size_t) i + 1])
            ++drops;
    F[2] = drops;

    const double zcrMeanB = mean (zcrRingB);
    const double m2 = centralMoment (zcrRingB, zcrMeanB, 2);
    const double m3 = centralMoment (zcrRingB, zcrMeanB, 3);
    // F[3] is the skewness of counter B, m3/m2^1.5, or 0 when either moment is 0.
    F[3] = (m2 != 0.0 && m3 != 0.0) ? m3 / std::pow (m2, 1.5) : 0.0;

    const double zcrMeanA = mean (zcrRingA);
    if (zcrMeanA != 0.0)
    {
        auto sorted = zcrRingA;
        std::sort (sorted.begin(), sorted.end(), std::greater<float>());
        // F[4] is the mean of the entries at sorted positions 63 and 64, divided by counter A's
        // mean.
        F[4] = 0.5 * ((double) sorted[63] + (double) sorted[64]) / zcrMeanA;
    }
    else
    {
        F[4] = 0.0;
    }

    // Periodicity of the quarter variances, oldest first.
    {
        const double v = mean (varianceRing);
        std::vector<double> values (128, 0.0);

        if (v > 0.0)
        {
            // varianceWrite names the oldest slot, so i = 0 is the oldest. Values are divided by
            // their mean, then centred.
            for (int i = 0; i < 128; ++i)
                values[(size_t) i] = varianceRing[(size_t) ((varianceWrite + i) % 128)] / v;

            const double m = std::accumulate (values.begin(), values.end(), 0.0) / 128.0;
            for (auto& x : values)
                x -= m;
        }

        // The call runs even for a silent block so that the smoothing history advances. Because
        // the smoothed result would carry earlier blocks in, F[5] is then forced to 0.
        F[5] = autocorrelationPeak (values, 256, 10, 127, &varianceAutocorrHistory);
        if (! (v > 0.0))
            F[5] = 0.0;
    }

    // Periodicity of the energy envelope: the last 128 quarter energies, oldest
    // first, interpolated to 256 values.
    {
        std::vector<double> envelope (256);
        for (int i = 0; i < 128; ++i)
        {
            const double a = energyRing[(size_t) ((energyWrite + i) % 128)];
            // Even slots hold the energies and odd slots the midpoint to the next one; the newest
            // energy is repeated.
            const double b = i < 127 ? energyRing[(size_t) ((energyWrite + i + 1) % 128)] : a;
            envelope[(size_t) (2 * i)] = a;
            envelope[(size_t) (2 * i + 1)] = 0.5 * (a + b);
        }

        const double m = std::accumulate (envelope.begin(), envelope.end(), 0.0) / 256.0;
        for (auto& x : envelope)
            x -= m;

        // The envelope is not scaled, since the ratio to lag 0 is independent of scale.
        F[6] = autocorrelationPeak (envelope, 512, 30, 255, nullptr);
    }

    double score = 0.0;
    // Each stump adds polarity·weight when its feature is at or above threshold, and
    // −polarity·weight below it.
    for (const auto& s : stumps)
        score += (F[(size_t) s.feature] < s.threshold ? -s.polarity : s.polarity) * s.weight;

    push (scoreRing, scoreWrite, score);
    const double total = std::accumulate (scoreRing.begin(), scoreRing.end(), 0.0);
    // The decision follows the sign of all scores in scoreRing; a total of exactly 0 gives 1.
    decision = total >= 0.0 ? 1 : 0;
}
