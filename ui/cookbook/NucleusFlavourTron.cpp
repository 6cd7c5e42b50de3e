/*
 * Shows a recipe's picture scaled into the component, with an optional hint panel over it.
 * queueRequest records an asset (a web address or a local path) together with the file it is
 * cached in. Every 40 ms the timer either shows an already usable cache file directly or starts
 * the "downloader" thread. That thread drains the request queue, downloads or reads and decodes
 * each asset into its cache file, and pushes decoded images onto the results queue, which the
 * timer empties one per tick. queueLock guards both queues, and streamLock guards the pointer to
 * the running download so the destructor can cancel it.
 */
#include "ui/cookbook/NucleusFlavourTron.h"
#include "core/ListenerArray.h"
#include "core/platform/NetworkStatus.h"
#include "ui/cookbook/RecipeAsset.h"
#include "ui/cookbook/RecipeListing.h"
#include "ui/look/SVLookAndFeel.h"

// serveAddress only downloads while this test returns true, and it skips downloading when the test
// is null.
NucleusFlavourTron::NucleusFlavourTron()
    : juce::Thread ("downloader"),
      onlineTest ([] { return NetworkStatus::isOnline(); })
{
    setInterceptsMouseClicks (false, false);
    setSize (600, 400);

    if (auto* lf = dynamic_cast<SVLookAndFeel*> (&getLookAndFeel()))
        hintFont = lf->boldFont.withHeight (18.0f);
    else
        hintFont = juce::Font (18.0f, juce::Font::bold);

    startTimer (40);
}

NucleusFlavourTron::~NucleusFlavourTron()
{
    // The timer stops first so that timerCallback cannot start the thread again during teardown,
    // and cancelling the live stream lets a blocked connect or read return before stopThread
    // waits.
    stopTimer();
    signalThreadShouldExit();

    {
        const std::lock_guard<std::mutex> sl (streamLock);
        if (currentDownload != nullptr)
            currentDownload->cancel();
    }

    // The loader uses the queues, the listeners and the online test: it ends first.
    stopThread (-1);
}

int NucleusFlavourTron::getNumPendingRequests() const
{
    const std::lock_guard<std::mutex> sl (queueLock);
    return (int) requests.size();
}

int NucleusFlavourTron::getNumPendingResults() const
{
    const std::lock_guard<std::mutex> sl (queueLock);
    return (int) results.size();
}

//==============================================================================
void NucleusFlavourTron::queueRequest (juce::String asset)
{
    juce::String contentFolder, recipesFolder, recipePath;
    // The strings stay empty unless a listener fills them, and an empty folder is never absolute,
    // so it adds no allowed folder.
    ListenerArray::call (appListeners, [&] (AppListener& l)
    {
        l.getStoreValue ("allowed_folders", "content", contentFolder);
        l.getStoreValue ("allowed_folders", "recipes", recipesFolder);
        l.getRecipePath (recipePath);
    });

    // A recipe that cannot be placed keeps the asset file of the one before.
    const auto location = RecipeAsset::locationFor (contentFolder, recipePath);
    // Before any recipe has been placed, lastAssetFile is the default File, which serve answers
    // with an empty image.
    if (location != juce::File())
        lastAssetFile = location;

    Request request { asset, lastAssetFile, {} };
    for (auto& folder : { contentFolder, recipesFolder })
        if (juce::File::isAbsolutePath (folder))
            request.allowedFolders.add (juce::File (folder));

    const std::lock_guard<std::mutex> sl (queueLock);
    // Requests beyond maxPending are dropped without notice.
    if ((int) requests.size() < maxPending)
        requests.push_back (std::move (request));
}

void NucleusFlavourTron::setInfo (juce::String chef, juce::String title, juce::String description, juce::String instructions)
{
    recipeChef = chef;
    recipeTitle = title;
    recipeDescription = description;
    recipeInstructions = instructions;
    repaint();
}

void NucleusFlavourTron::timerCallback()
{
    // The queue is looked at only while no downloader runs, because a running thread drains it
    // itself.
    if (! isThreadRunning())
    {
        juce::File latest;
        bool pending = false;
        {
            const std::lock_guard<std::mutex> sl (queueLock);
            pending = ! requests.empty();
            if (pending)
                latest = requests.back().assetFile;
        }

        if (pending)
        {
            // When the newest request's cache file is already usable, every older queued request
            // is discarded and that file is shown without the thread.
            if (RecipeAsset::isUsableFile (latest))
            {
                {
                    const std::lock_guard<std::mutex> sl (queueLock);
                    requests.clear();
                }
                displayImage = RecipeAsset::decodeFile (latest);
                repaint();
            }
            else
            {
                // The old picture is cleared while the thread works through all the queued
                // requests in order.
                displayImage = {};
                repaint();
                startThread();
            }
        }
    }

    // One result is shown per tick, so results that arrive together are displayed in turn, 40 ms
    // apart.
    juce::Image image;
    bool published = false;
    {
        const std::lock_guard<std::mutex> sl (queueLock);
        if (! results.empty())
        {
            image = results.front();
            results.pop_front();
            published = true;
        }
    }

    if (published)
    {
        displayImage = image;
        repaint();
    }
}

//==============================================================================
void NucleusFlavourTron::run()
{
    while (! threadShouldExit())
    {
        Request request;
        {
            const std::lock_guard<std::mutex> sl (queueLock);
            // The thread ends once the queue is empty, and later requests make the timer start it
            // again.
            if (requests.empty())
                return;
            request = requests.front();
            requests.pop_front();
        }

        serve (request);
    }
}

void NucleusFlavourTron::serve (const Request& request)
{
    const auto text = request.asset.trim();

    if (request.assetFile == juce::File())
    {
        publish ({});
        return;
    }

    // Any text starting with "http" takes the address path; download then checks that it is a web
    // address.
    if (text.startsWith ("http"))
        serveAddress (request, text);
    else
        serveLocalFile (request, text);
}

void NucleusFlavourTron::serveAddress (const Request& request, const juce::String& address)
{
    const auto& assetFile = request.assetFile;
    assetFile.getParentDirectory().createDirectory();

    bool offline = false;
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.isOffline (offline); });

    // A usable cache file is reused without a download, and when offline the cache is shown as it
    // is, which gives an empty image if the file is not usable.
    if (offline || onlineTest == nullptr || ! onlineTest() || RecipeAsset::isUsableFile (assetFile))
    {
        publishFile (assetFile);
        return;
    }

    // The file is not usable at this point, and deleting it leaves no file behind if the download
    // fails.
    assetFile.deleteFile();

    juce::MemoryBlock bytes;
    if (download (address, bytes))
    {
        const auto image = RecipeAsset::decode (bytes);
        if (image.isValid())
            RecipeAsset::writeJpeg (RecipeAsset::scaleDown (image), assetFile);
    }

    // After a stop request nothing is published.
    if (! threadShouldExit())
        publishFile (assetFile);
}

void NucleusFlavourTron::serveLocalFile (const Request& request, const juce::String& path)
{
    const auto& assetFile = request.assetFile;
    // A relative path counts as no source.
    const juce::File source (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());

    if (source == juce::File() || ! source.existsAsFile())
    {
        // If the cache file is still usable, nothing is published and the picture already shown
        // stays.
        if (! RecipeAsset::isUsableFile (assetFile))
            publish ({});
        return;
    }

    // A recipe may show a picture of its own folders, not any file of the user's.
    if (! RecipeAsset::isInsideAnyOf (source, request.allowedFolders))
    {
        log ("recipe asset refused, it is not in the recipes or content folder: " + RecipeListing::forLog (path));
        if (! RecipeAsset::isUsableFile (assetFile))
            publish ({});
        return;
    }

    assetFile.getParentDirectory().createDirectory();
    const auto image = RecipeAsset::decodeFile (source);
    // A local picture is stored unscaled as PNG, while a downloaded one is scaled down and stored
    // as JPEG.
    if (image.isValid())
        RecipeAsset::writePng (image, assetFile);

    publishFile (assetFile);
}

bool NucleusFlavourTron::download (const juce::String& address, juce::MemoryBlock& into)
{
    if (! RecipeListing::isWebAddress (address))
    {
        log ("download recipe asset failed !");
        return false;
    }

    juce::WebInputStream stream (juce::URL (address), false);
    stream.withConnectionTimeout (2000).withNumRedirectsToFollow (5);

    {
        const std::lock_guard<std::mutex> sl (streamLock);
        // Checking the exit flag under the same lock the destructor takes to cancel means that
        // either the destructor sees this stream and cancels it, or this thread sees the flag and
        // never connects.
        if (threadShouldExit())
            return false;
        currentDownload = &stream;
    }

    // The pointer is cleared before the stream goes out of scope, so cancel is never called on a
    // destroyed stream.
    const juce::ScopeGuard forget { [this]
    {
        const std::lock_guard<std::mutex> sl (streamLock);
        currentDownload = nullptr;
    } };

    if (! stream.connect (nullptr))
    {
        if (! threadShouldExit())
            log ("asset downloadtask could not be created");
        return false;
    }

    const auto total = stream.getTotalLength();
    bool failed = stream.getStatusCode() >= 400 || total > RecipeAsset::maxBytes;

    juce::HeapBlock<char> buffer (65536);
    auto lastNotice = juce::Time::getMillisecondCounter();

    while (! failed && ! threadShouldExit() && ! stream.isExhausted())
    {
        const int n = stream.read (buffer.get(), 65536);
        if (n <= 0)
            break;

        into.append (buffer.get(), (size_t) n);
        failed = (juce::int64) into.getSize() > RecipeAsset::maxBytes;

        // The progress notice is written at most once a second.
        if (juce::Time::getMillisecondCounter() - lastNotice >= 1000)
        {
            log ("downloading recipe asset");
            lastNotice = juce::Time::getMillisecondCounter();
        }
    }

    if (threadShouldExit())
        return false;

    // When the length is known, a short body fails: with a total of 5000 bytes and only 4096
    // received, the bytes are discarded.
    failed = failed || stream.isError() || (total > 0 && (juce::int64) into.getSize() != total);

    if (failed)
    {
        log ("download recipe asset failed !");
        into.reset();
        return false;
    }

    return true;
}

void NucleusFlavourTron::publish (const juce::Image& image)
{
    const std::lock_guard<std::mutex> sl (queueLock);
    if ((int) results.size() < maxPending)
        results.push_back (image);
}

void NucleusFlavourTron::publishFile (const juce::File& file)
{
    // An unusable file publishes an invalid image, which clears the display.
    publish (RecipeAsset::isUsableFile (file) ? RecipeAsset::decodeFile (file) : juce::Image());
}

void NucleusFlavourTron::log (const juce::String& text)
{
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.writeToLog (text); });
}

//==============================================================================
void NucleusFlavourTron::paint (juce::Graphics& g)
{
    auto entry = [this] (int i) { return palette[i]; };   // a missing entry is transparent black
    const float W = (float) getWidth(), H = (float) getHeight();

    if (displayImage.isValid())
    {
        const float iw = (float) displayImage.getWidth(), ih = (float) displayImage.getHeight();
        const float sx = W / iw, sy = H / ih, r = juce::jmin (sx, sy);

        float userW = 1.0f, userH = 1.0f;
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        {
            userW = (float) juce::jmax (1, display->userArea.getWidth());
            userH = (float) juce::jmax (1, display->userArea.getHeight());
        }

        // The margin m is 0.12 plus 0.1 times how many whole user areas fit into the component.
        // With a 600 by 400 component on a larger screen, m is 0.12, k is 0.76, and a 1200 by 800
        // image (r 0.5) is drawn at s 0.38.
        const float m = r > 0.0f ? 0.12f + 0.1f * (float) juce::jmin ((int) (H / userH), (int) (W / userW)) : 0.0f;
        const float k = 1.0f - 2.0f * m;
        const float s = r * k;

        // The image sits W*m from the right edge and H*m from the top: in the example, x0 = 600 -
        // 72 - 456 = 72 and y0 = 48.
        const float x0 = W - W * m - iw * s, y0 = H * m;
        // rw and rh equal the drawn image's size plus one for truncation: in the example, 457 by
        // 305.
        const int rw = (int) (W * k / juce::jmax (sx / sy, 1.0f) + 1.0f);
        const int rh = (int) (juce::jmin (sx / sy, 1.0f) * k * H + 1.0f);
        const int xi = (int) x0, yi = (int) y0;

        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x1a), 24, {})
            .drawForRectangle (g, { xi + 13, yi + 1, rw + 24, rh + 24 });
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x80), 16, {})
            .drawForRectangle (g, { xi + 5, yi + 5, rw, rh });

        // The frame is filled first, so transparent parts of the image show palette entry 4.
        g.setColour (entry (4));
        g.fillRect (xi, yi, rw, rh);

        g.setColour (entry (0));
        g.drawImageTransformed (displayImage, juce::AffineTransform::scale (s).translated (x0, y0));

        g.setColour (entry (1));
        // The border width follows the component's width relative to the user area: 10 × 600 /
        // 1920 gives 3.125.
        g.drawRoundedRectangle (juce::Rectangle<int> (xi, yi, rw, rh).toFloat(), 2.0f,
                                10.0f * juce::jmax (W, 1.0f) / juce::jmax (userW, 1.0f));
    }

    if (showHint)
    {
        const int w = getWidth(), h = getHeight();
        g.setColour (entry (4).withAlpha ((juce::uint8) 0xb2));
        // The panel is inset 130 pixels on each side and the text 145; both shrink to nothing in a
        // component 260 or 290 pixels wide or high.
        g.fillRect (130, 130, juce::jmax (w - 260, 0), juce::jmax (h - 260, 0));

        g.setFont (hintFont.withHeight (22.0f));
        g.setColour (entry (0));
        const auto text = recipeInstructions.isNotEmpty() ? recipeInstructions
                        : recipeDescription.isNotEmpty()  ? recipeDescription
                                                          : juce::String ("Select a recipe from the top-left cookbook menu");
        g.drawFittedText (text, 145, 145, juce::jmax (w - 290, 0), juce::jmax (h - 290, 0),
                          juce::Justification::centred, 3, 1.0f);
    }
}
