#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"
#include "ui/cookbook/NucleusFlavourTronListener.h"

/**
    The recipe preview pane behind the file list: the selected recipe's
    preview image (its asset) in a shadowed frame and, while the file list is
    empty, a translucent panel with the recipe's instructions, its
    description or a hint to pick a recipe.

    Each recipe's asset is kept as asset.png in a folder named after the
    recipe inside the content folder (RecipeAsset). When that file is missing
    the pane's loader thread ("downloader") makes it: it downloads a web
    address (http or https), or takes a local file that lies inside the
    recipes or content folder, decodes it, scales it down and writes it.

    Every request carries the asset file of the recipe that was selected when
    it was queued, so requests served by one run of the loader never mix up
    their recipes. A download has a deadline and a size cap, and an HTTP error
    answer is a failure. The loader stops when asked, also in the middle of a
    download or of the online test, and the destructor waits for it.

    Threads: queueRequest, setInfo, the timer and painting run on the message
    thread; run is the loader thread. Requests (at most 3 pending) and results
    (at most 3 pending) cross in two locked queues; the loader calls
    isOffline and writeToLog on the application and the online test.
*/
class NucleusFlavourTron : public juce::Thread,
                           public juce::Component,
                           public juce::Timer,
                           public NucleusFlavourTronListener
{
public:
    NucleusFlavourTron();
    ~NucleusFlavourTron() override;

    void run() override;
    void timerCallback() override;
    void updateLayout() override {}
    void queueRequest (juce::String asset) override;
    void setInfo (juce::String chef, juce::String title, juce::String description, juce::String instructions) override;
    void paint (juce::Graphics&) override;
    void resized() override                         { updateLayout(); }

    /** One asset to make: what the recipe names, where its copy goes, and the
        folders a local asset may come from. */
    struct Request
    {
        juce::String asset;
        juce::File assetFile;
        juce::Array<juce::File> allowedFolders;
    };

    static constexpr int maxPending = 3;

    /** The image the pane shows (message thread). */
    const juce::Image& getDisplayImage() const noexcept     { return displayImage; }
    int getNumPendingRequests() const;
    int getNumPendingResults() const;

    /** Whether the maker's server can be reached (loader thread; it stops when the
        loader is asked to); tests replace it. */
    std::function<bool()> onlineTest;

    juce::Array<AppListener*> appListeners;

    /** The five palette colours it draws with (a missing entry is transparent black). */
    juce::Array<juce::Colour> palette;

    juce::String recipeChef, recipeTitle, recipeDescription, recipeInstructions;
    bool showHint = true;
    bool hover = false;

private:
    void serve (const Request&);
    void serveAddress (const Request&, const juce::String& address);
    void serveLocalFile (const Request&, const juce::String& path);
    bool download (const juce::String& address, juce::MemoryBlock& into);
    void publish (const juce::Image&);
    void publishFile (const juce::File&);
    void log (const juce::String&);

    juce::Image displayImage;
    juce::Font hintFont;
    juce::File lastAssetFile;

    mutable std::mutex queueLock;
    std::deque<Request> requests;
    std::deque<juce::Image> results;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NucleusFlavourTron)
};
