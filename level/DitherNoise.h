#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/**
    The C library's rand() sequence (glibc's additive feedback generator: 31
    words of state, lags 3 and 31, seeded through 16807 mod 2^31 - 1 and 310
    discarded draws) from a state of its own: the same numbers for the same
    seed, without the process-wide lock and without other users of rand()
    taking numbers out of the sequence.

    One instance per LevelProcessor, used on its job's worker thread only.
*/
class DitherNoise
{
public:
    explicit DitherNoise (unsigned int seed = 1)   { reseed (seed); }

    /** Starts the sequence that srand (seed) starts (0 counts as 1). */
    void reseed (unsigned int seed);

    /** The next value, 0 .. 2^31 - 1. */
    int32_t next() noexcept
    {
        state[(size_t) front] += state[(size_t) rear];
        const auto value = (int32_t) (state[(size_t) front] >> 1);
        front = front + 1 == degree ? 0 : front + 1;
        rear = rear + 1 == degree ? 0 : rear + 1;
        return value;
    }

    /** Fills n values, as n calls of next() would. */
    void fill (int32_t* out, int n) noexcept;

private:
    static constexpr int degree = 31, separation = 3;
    std::array<uint32_t, degree> state {};     // a ring: front holds the oldest value
    int front = separation, rear = 0;
    std::vector<uint32_t> straight;             // fill()'s work space
};
