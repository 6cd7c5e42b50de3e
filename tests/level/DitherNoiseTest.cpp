#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "level/DitherNoise.h"
#include "level/LevelProcessor.h"

// The generator draws rand()'s numbers for the same seed, by single draws and by blocks.
TEST (DitherNoise, DrawsTheSequenceOfRandForItsSeed)
{
    for (unsigned int seed : { 1u, 0u, 2u, 12345u, 2147483647u, 4294967295u })
    {
        SCOPED_TRACE (seed);
        std::srand (seed);
        DitherNoise noise (seed);
        std::vector<int32_t> block (1000);

        for (int round = 0; round < 30; ++round)
        {
            for (int i = 0; i < 2000; ++i)
                ASSERT_EQ (noise.next(), std::rand()) << "round " << round << ", draw " << i;

            noise.fill (block.data(), (int) block.size());
            for (size_t i = 0; i < block.size(); ++i)
                ASSERT_EQ (block[i], std::rand()) << "round " << round << ", block draw " << i;
        }
    }
}

// A job's processor adds exactly the dither that rand() from its first seed gives,
// and goes on with the same sequence in its next block and file.
TEST (DitherNoise, ProcessorDitherIsRandsSequence)
{
    LevelProcessor processor;
    processor.needLimiting = false;
    processor.gainLinear = 0.5f;
    std::srand (1);

    for (int file = 0; file < 2; ++file)
    {
        processor.prepare (2, 44100, 16 + 8 * file);
        processor.gainLinear = 0.5f;
        const float scale = file == 0 ? 32768.0f : 8388608.0f;

        for (int frames : { 1024, 77 })
        {
            std::vector<float> block ((size_t) frames * 2);
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = (float) ((int) (i % 17) - 8) / 8.0f;
            auto expected = block;

            for (auto& x : expected)
            {
                const float r1 = (float) std::rand() * (1.0f / 2147483648.0f);
                const float r2 = (float) std::rand() * (1.0f / 2147483648.0f);
                x = (x * 0.5f * scale + (r1 + r2 - 1.0f)) / scale;
                x = std::min (1.0f, std::max (-1.0f, x));
            }

            processor.processBlock (block.data(), frames);
            ASSERT_EQ (block, expected) << "file " << file << ", block of " << frames;
        }
    }
}
