#pragma once

#include <juce_core/juce_core.h>

/**
    A buffered output file that remembers whether every byte reached it, and
    why not when one did not. JUCE's Ogg writer ignores the results of its
    writes, and a buffered juce::FileOutputStream drops the failure of its last
    write when it closes, so a full disk would otherwise pass for a written copy.

    Used by the level engine on the script job's worker thread.
*/
class CheckedFileStream : public juce::OutputStream
{
public:
    /** What became of the bytes written; it must outlive the stream. */
    struct Outcome
    {
        bool allWritten = false;    // false from the first failed write on, or when the file cannot be opened
        juce::String failure;       // why that failed, in words ("no space left on device"); empty when unknown
    };

    /** Opens the file to write at its end (callers start with none). */
    CheckedFileStream (const juce::File& file, Outcome& outcome);
    ~CheckedFileStream() override;

    bool openedOk() const noexcept     { return file.openedOk(); }

    void flush() override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 position) override;
    bool write (const void* data, size_t numBytes) override;

    /** A file error in the words a row uses: a full disk and a file-size limit as the converters
        say them, anything else as the system says it, in lower case. */
    static juce::String describe (const juce::Result& error);

private:
    bool flushBuffer();
    bool writeThrough (const void* data, size_t numBytes);
    bool record (bool written);

    static constexpr size_t bufferSize = 32768;
    juce::FileOutputStream file;   // unbuffered: every write reports its own result
    juce::MemoryBlock buffer { bufferSize };
    size_t used = 0;
    Outcome& outcome;
};
