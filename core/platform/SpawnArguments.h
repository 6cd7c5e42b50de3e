#pragma once

#include <spawn.h>
#include <string>
#include <vector>
#include <juce_core/juce_core.h>

/**
    What every program the application starts shares: an argument vector
    (never a shell command line) and a child that begins with default signal
    actions and nothing blocked, whatever this process ignores or blocks.
*/
struct SpawnArguments
{
    SpawnArguments (const juce::String& program, const juce::StringArray& arguments)
    {
        texts.push_back (program.toStdString());
        for (auto& a : arguments)
            texts.push_back (a.toStdString());

        for (auto& t : texts)
            argv.push_back (t.data());
        argv.push_back (nullptr);
    }

    const char* program() const noexcept    { return texts[0].c_str(); }
    char* const* data() noexcept            { return argv.data(); }

    /** Default signal actions and an empty mask for the child, plus any extra flags. */
    static void resetSignals (posix_spawnattr_t& attributes, short extraFlags = 0)
    {
        sigset_t all, none;
        sigfillset (&all);
        sigemptyset (&none);
        posix_spawnattr_setsigdefault (&attributes, &all);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setflags (&attributes, (short) (POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extraFlags));
    }

private:
    std::vector<std::string> texts;
    std::vector<char*> argv;
};
