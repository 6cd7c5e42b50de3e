#pragma once

#include <juce_core/juce_core.h>

/**
    A buffered output file that remembers whether every byte reached it.
    JUCE's Ogg writer ignores the results of its writes, and a buffered
    juce::FileOutputStream drops the failure of its last write when it closes,
    so a full disk would otherwise pass for a written copy.

    Used by the level engine on the script job's worker thread.
*/
class CheckedFileStream : public juce::OutputStream
{
public:
    /** Opens (and empties) the file; allWritten is false from the first failed write on, or when it cannot be opened. */
    CheckedFileStream (const juce::File& file, bool& allWritten);
    ~CheckedFileStream() override;

    bool openedOk() const noexcept     { return file.openedOk(); }

    void flush() override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 position) override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool flushBuffer();
    bool record (bool written);

    static constexpr size_t bufferSize = 32768;
    juce::FileOutputStream file;   // unbuffered: every write reports its own result
    juce::MemoryBlock buffer { bufferSize };
    size_t used = 0;
    bool& allWritten;
};
