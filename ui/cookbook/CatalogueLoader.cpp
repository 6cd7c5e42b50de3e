/*
 * Runs the source's fetch on the "catalogue" thread and hands the text back on the message thread:
 * start launches run, run stores the answer in result under resultLock and triggers an async
 * update, and handleAsyncUpdate takes the answer, clears loading and calls onResult. The loading
 * flag admits one fetch at a time, from start until the hand-over, not merely until run returns.
 */
#include "ui/cookbook/CatalogueLoader.h"
#include "core/platform/NetworkStatus.h"
#include "ui/cookbook/RecipeListing.h"

CatalogueLoader::Source CatalogueLoader::Source::makerServer()
{
    Source s;
    s.isConfigured = [] { return NetworkStatus::isMakerConfigured(); };
    // Nothing comes back when offline, when the answer fails or when its body is empty; the stop
    // test reaches both network calls, so destruction can cut either short.
    s.fetch = [] (const ShouldStop& shouldStop) -> std::optional<juce::String>
    {
        if (! NetworkStatus::isOnline (shouldStop))
            return std::nullopt;

        const auto answer = NetworkStatus::fetch (NetworkStatus::makerUrl (RecipeListing::cataloguePath), false,
                                                  { NetworkStatus::fetchDeadlineMs, maxCatalogueBytes }, shouldStop);
        if (! answer.ok() || answer.body.getSize() == 0)
            return std::nullopt;

        return answer.text();
    };
    return s;
}

CatalogueLoader::Source CatalogueLoader::Source::none()
{
    return { [] { return false; }, [] (const ShouldStop&) { return std::optional<juce::String>(); } };
}

CatalogueLoader::CatalogueLoader (Source s)
    : juce::Thread ("catalogue"), source (std::move (s))
{
}

CatalogueLoader::~CatalogueLoader()
{
    // A queued hand-over is dropped before the thread is told to stop and is joined.
    cancelPendingUpdate();
    signalThreadShouldExit();
    stopThread (-1);
}

bool CatalogueLoader::isConfigured() const
{
    return source.isConfigured != nullptr && source.isConfigured();
}

bool CatalogueLoader::start()
{
    if (loading || source.fetch == nullptr)
        return false;

    // The thread of the last fetch has handed its answer over and is ending.
    waitForThreadToExit (-1);

    loading = true;
    startThread();
    return true;
}

void CatalogueLoader::run()
{
    auto text = source.fetch ([this] { return threadShouldExit(); });

    // A fetch cut off by a stop request never reaches onResult.
    if (threadShouldExit())
        return;

    {
        const std::lock_guard<std::mutex> sl (resultLock);
        result = std::move (text);
    }
    triggerAsyncUpdate();
}

void CatalogueLoader::handleAsyncUpdate()
{
    std::optional<juce::String> text;
    {
        const std::lock_guard<std::mutex> sl (resultLock);
        text = std::move (result);
        result.reset();
    }

    loading = false;

    if (onResult != nullptr)
        onResult (std::move (text));
}
