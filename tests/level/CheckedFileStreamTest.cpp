#include <gtest/gtest.h>

#include "level/CheckedFileStream.h"

// A failed write is remembered with its reason, in the words the rows use: a
// device that is always full, and a file that cannot be opened.
TEST (CheckedFileStream, RemembersWhyAWriteFailed)
{
    const juce::File full ("/dev/full");
    if (! full.exists())
        GTEST_SKIP() << "no /dev/full";

    CheckedFileStream::Outcome outcome;
    {
        CheckedFileStream stream (full, outcome);
        ASSERT_TRUE (stream.openedOk());
        EXPECT_TRUE (outcome.allWritten);
        const std::vector<char> bytes (100000, 'x');
        EXPECT_FALSE (stream.write (bytes.data(), bytes.size()));
    }
    EXPECT_FALSE (outcome.allWritten);
    EXPECT_EQ (outcome.failure, "no space left on device");

    // Small writes wait in the buffer: the failure shows when it is written out.
    {
        CheckedFileStream stream (full, outcome);
        EXPECT_TRUE (stream.write ("abc", 3));
        EXPECT_TRUE (outcome.allWritten);
    }
    EXPECT_FALSE (outcome.allWritten);
    EXPECT_EQ (outcome.failure, "no space left on device");

    juce::TemporaryFile folder;
    CheckedFileStream nowhere (folder.getFile().getChildFile ("missing/out.wav"), outcome);
    EXPECT_FALSE (nowhere.openedOk());
    EXPECT_FALSE (outcome.allWritten);
    EXPECT_EQ (outcome.failure, "no such file or directory");
}
