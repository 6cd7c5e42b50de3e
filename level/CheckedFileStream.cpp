#include "level/CheckedFileStream.h"

#include <cstring>

CheckedFileStream::CheckedFileStream (const juce::File& f, bool& allWrittenFlag)
    : file (f, 0), allWritten (allWrittenFlag)
{
    allWritten = file.openedOk();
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
    return file.getPosition() + (juce::int64) used;
}

bool CheckedFileStream::setPosition (juce::int64 position)
{
    return flushBuffer() && file.setPosition (position);
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    if (used + numBytes > bufferSize && ! flushBuffer())
        return false;

    if (numBytes >= bufferSize)
        return record (file.write (data, numBytes));

    std::memcpy (static_cast<char*> (buffer.getData()) + used, data, numBytes);
    used += numBytes;
    return true;
}

bool CheckedFileStream::flushBuffer()
{
    if (used == 0)
        return true;

    const auto written = file.write (buffer.getData(), used);
    used = 0;
    return record (written);
}

bool CheckedFileStream::record (bool written)
{
    if (! written)
        allWritten = false;
    return written;
}
