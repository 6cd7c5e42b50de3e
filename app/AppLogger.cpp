#include "app/AppLogger.h"

#include <atomic>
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

AppLogger::AppLogger (const juce::File& logFile, const juce::String& welcome)
    : juce::FileLogger (prepared (logFile), welcome, 128 * 1024)
{
    makeOwnerOnly (logFile);
    liveLogger = this;
}

AppLogger::~AppLogger()
{
    AppLogger* self = this;
    liveLogger.compare_exchange_strong (self, nullptr);
}

void AppLogger::logMessage (const juce::String& message)
{
    juce::FileLogger::logMessage (message);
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
