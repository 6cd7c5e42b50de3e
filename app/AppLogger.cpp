#include "app/AppLogger.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    std::atomic<AppLogger*> liveLogger { nullptr };

    // The file is created owner-only before the logger opens it; the trim at
    // start-up replaces it through a temporary file, so the mode is set again after.
    void makeOwnerOnly (const juce::File& f)
    {
        const auto path = f.getFullPathName().toRawUTF8();
        const int fd = ::open (path, O_CREAT | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close (fd);
        ::chmod (path, 0600);
    }

    juce::File prepared (const juce::File& logFile)
    {
        logFile.getParentDirectory().createDirectory();
        makeOwnerOnly (logFile);
        return logFile;
    }
}

AppLogger::AppLogger (const juce::File& file, const juce::String& welcome)
    : juce::FileLogger (prepared (file), welcome, 128 * 1024)
{
    makeOwnerOnly (file);
    liveLogger = this;
}

AppLogger::~AppLogger()
{
    AppLogger* self = this;
    liveLogger.compare_exchange_strong (self, nullptr);
}

void AppLogger::logMessage (const juce::String& message)
{
    const juce::ScopedLock sl (appendLock);
    appendLine (getLogFile(), message);
}

bool AppLogger::appendLine (const juce::File& logFile, const juce::String& text)
{
    // One write of the whole line at the end of the file, whoever else appends.
    const auto line = (text + "\r\n").toStdString();
    const int fd = ::open (logFile.getFullPathName().toRawUTF8(),
                           O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;

    size_t done = 0;
    while (done < line.size())
    {
        const auto n = ::write (fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t) n;
    }

    ::close (fd);
    return done == line.size();
}

AppLogger* AppLogger::getInstance() noexcept
{
    return liveLogger.load();
}

juce::String AppLogger::buildDateTime()
{
    // __DATE__ pads a one-digit day with a blank ("Aug  5 2024").
    return juce::String (__DATE__ " " __TIME__).replace ("  ", " ");
}

void writeToAppLog (const juce::String& text)
{
    if (auto* logger = AppLogger::getInstance())
        if (text.trim().isNotEmpty())
            logger->logMessage (text);
}
