#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <juce_events/juce_events.h>

/**
    Fetches the maker's recipe catalogue on a thread of its own ("catalogue"),
    so that the message thread never waits for the network: asking whether the
    maker's server answers, then the catalogue itself, each bounded by a
    deadline and a size cap. The answer comes back on the message thread
    through onResult; an HTTP error answer, an empty answer, a slow or too long
    one all count as no catalogue, and a later start asks again.

    start, isLoading, onResult and destruction: message thread. The fetch
    function runs on the "catalogue" thread. The destructor stops a fetch under
    way (the fetch polls its stop test) and joins the thread.
*/
class CatalogueLoader : private juce::Thread,
                        private juce::AsyncUpdater
{
public:
    using ShouldStop = std::function<bool()>;

    /** Where the catalogue comes from, replaceable for tests. */
    struct Source
    {
        std::function<bool()> isConfigured;     // whether there is a catalogue to ask for at all
        std::function<std::optional<juce::String> (const ShouldStop&)> fetch;   // the text, or nothing on failure

        /** The maker's server at the address in force: online check, then GET of the catalogue. */
        static Source makerServer();

        /** No catalogue configured. */
        static Source none();
    };

    /** The most a catalogue may hold. */
    static constexpr juce::int64 maxCatalogueBytes = 8 * 1024 * 1024;

    explicit CatalogueLoader (Source source);
    ~CatalogueLoader() override;

    bool isConfigured() const;

    /** Starts a fetch unless one is under way; false when none was started. */
    bool start();

    /** From start until its answer has been handed to onResult. */
    bool isLoading() const noexcept     { return loading; }

    /** The answer, on the message thread: the catalogue text, or nothing. */
    std::function<void (std::optional<juce::String>)> onResult;

private:
    void run() override;
    void handleAsyncUpdate() override;

    Source source;
    std::atomic<bool> loading { false };

    std::mutex resultLock;
    std::optional<juce::String> result;     // written by the thread, taken by handleAsyncUpdate

    JUCE_DECLARE_NON_COPYABLE (CatalogueLoader)
};
