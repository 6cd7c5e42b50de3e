#pragma once

// Placeholder: the gain, limiter and dither stage with its loudness meter
// replaces this with the level engine.
class LevelProcessor
{
public:
    LevelProcessor() = default;
};
