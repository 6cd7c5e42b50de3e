#include "level/DitherNoise.h"

void DitherNoise::reseed (unsigned int seed)
{
    if (seed == 0)
        seed = 1;

    // state[i] = 16807 * state[i - 1] mod (2^31 - 1), in 32-bit signed steps
    // that cannot overflow (Schrage's method).
    auto word = (int32_t) seed;
    state[0] = (uint32_t) word;

    for (int i = 1; i < degree; ++i)
    {
        const int64_t hi = word / 127773, lo = word % 127773;
        word = (int32_t) (16807 * lo - 2836 * hi);
        if (word < 0)
            word += 2147483647;
        state[(size_t) i] = (uint32_t) word;
    }

    front = separation;
    rear = 0;

    for (int i = 0; i < degree * 10; ++i)
        next();
}

void DitherNoise::fill (int32_t* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = next();
}
