/*
 * Buffers writes in a 32 kB block and hands them to an unbuffered FileOutputStream, so each
 * write's success is visible. The first failure is latched into the caller's Outcome, with a
 * reason in words. write fills the buffer, flushing it when the next bytes would overflow it, and
 * sends writes of bufferSize or more straight through. flush, setPosition and the destructor empty
 * the buffer first. getPosition counts the buffered bytes as already written.
 */
#include "level/CheckedFileStream.h"

#include <cerrno>
#include <cstring>

CheckedFileStream::CheckedFileStream (const juce::File& f, Outcome& outcomeToFill)
    : file (f, 0), outcome (outcomeToFill)
{
    // A reused Outcome starts clean; allWritten is true only if the file opened.
    outcome = {};
    outcome.allWritten = file.openedOk();
    if (! file.openedOk())
        outcome.failure = describe (file.getStatus());
}

CheckedFileStream::~CheckedFileStream()
{
    flushBuffer();
}

void CheckedFileStream::flush()
{
    flushBuffer();
}

juce::int64 CheckedFileStream::getPosition()
{
    // Bytes still in the buffer count, so the position matches what the caller has written.
    return file.getPosition() + (juce::int64) used;
}

bool CheckedFileStream::setPosition (juce::int64 position)
{
    // Buffered bytes must land at the old position before the file seeks.
    return flushBuffer() && file.setPosition (position);
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    // With 30000 bytes buffered and 4000 more arriving, 34000 exceeds 32768, so the buffer is
    // written out first.
    if (used + numBytes > bufferSize && ! flushBuffer())
        return false;

    // A write of a whole buffer or more skips the copy; used is 0 here, because either the flush
    // above emptied it or it was already empty.
    if (numBytes >= bufferSize)
        return record (writeThrough (data, numBytes));

    std::memcpy (static_cast<char*> (buffer.getData()) + used, data, numBytes);
    used += numBytes;
    return true;
}

bool CheckedFileStream::flushBuffer()
{
    if (used == 0)
        return true;

    const auto written = writeThrough (buffer.getData(), used);
    // The buffer is emptied even when the write failed: those bytes are given up, and the failure
    // is latched.
    used = 0;
    return record (written);
}

// A write that the system cut short reports no error; the rest, written
// again, either goes through or fails with the reason (a full disk says so
// only at the next write).
bool CheckedFileStream::writeThrough (const void* data, size_t numBytes)
{
    const auto before = file.getPosition();
    if (file.write (data, numBytes))
        return true;

    const auto done = file.getPosition() - before;
    // Only a short write with no error and some progress is retried, once, from where it stopped.
    if (! file.getStatus().wasOk() || done <= 0 || (size_t) done >= numBytes)
        return false;

    return file.write (static_cast<const char*> (data) + done, numBytes - (size_t) done);
}

bool CheckedFileStream::record (bool written)
{
    // Only the first failure is kept; later ones leave its reason in place.
    if (! written && outcome.allWritten)
    {
        outcome.allWritten = false;
        outcome.failure = file.getStatus().failed() ? describe (file.getStatus()) : juce::String();
    }
    return written;
}

juce::String CheckedFileStream::describe (const juce::Result& error)
{
    // JUCE words a file error as strerror() does.
    const auto message = error.getErrorMessage();
    if (message == std::strerror (ENOSPC))
        return "no space left on device";
    if (message == std::strerror (EFBIG))
        return "file too large for the output folder";
    // For example "Permission denied" becomes "permission denied".
    return message.substring (0, 1).toLowerCase() + message.substring (1);
}
