#include "level/DitherNoise.h"

#include <algorithm>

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
    // In a straight buffer, oldest value first: x[i] = x[i - 31] + x[i - 3].
    const auto total = (size_t) degree + (size_t) std::max (0, n);
    if (straight.size() < total)
        straight.resize (total);

    for (int k = 0; k < degree; ++k)
        straight[(size_t) k] = state[(size_t) ((front + k) % degree)];

    // The last three values ride in registers: reading them back from the
    // buffer right after writing them stalls the loads.
    uint32_t* x = straight.data();
    uint32_t back3 = x[degree - 3], back2 = x[degree - 2], back1 = x[degree - 1];
    static_assert (separation == 3);

    for (int i = 0; i < n; ++i)
    {
        const uint32_t value = x[i] + back3;
        x[i + degree] = value;
        out[i] = (int32_t) (value >> 1);
        back3 = back2;
        back2 = back1;
        back1 = value;
    }

    std::copy (x + n, x + n + degree, state.begin());
    front = 0;
    rear = degree - separation;
}
