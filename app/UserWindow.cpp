#include "app/UserWindow.h"
#include "core/ListenerArray.h"
#include "core/platform/NetworkStatus.h"
#include "core/platform/StreamWatch.h"

UserWindow::UserWindow (const juce::String& title, juce::Colour background)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, false)
{
}

UserWindow::~UserWindow()
{
    // A download still running is asked to stop; its answer finds no window.
    if (downloads != nullptr)
        downloads->removeAllJobs (true, 12000);

    if (app != nullptr)
        app->setSetting ("userWindowPos", getWindowStateAsString());

    if (menuBar != nullptr)
        menuBar->appListeners.clear();

    clearContentComponent();
    setMenuBarComponent (nullptr);
    menuBar = nullptr;

    if (lookAndFeel != nullptr && &juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void UserWindow::moved()
{
    juce::DocumentWindow::moved();
    keepWindowState();
}

void UserWindow::resized()
{
    juce::DocumentWindow::resized();
    keepWindowState();
}

void UserWindow::keepWindowState()
{
    // The settings file writes only a changed value, 3 s after the last change.
    if (app != nullptr && isOnDesktop())
        app->setSetting ("userWindowPos", getWindowStateAsString());
}

void UserWindow::closeButtonPressed()
{
    if (auto* instance = juce::JUCEApplication::getInstance())
        instance->systemRequestedQuit();
}

// Runs at every paint of the window, after its content (which covers the
// window's own background, so paint itself may be skipped).
void UserWindow::paintOverChildren (juce::Graphics& g)
{
    juce::DocumentWindow::paintOverChildren (g);

    if (! painted)
    {
        painted = true;
        // Posted now, run after the painted image has been handed to the display.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<UserWindow> (this)]
        {
            if (safe != nullptr && safe->onFirstPaint != nullptr)
                safe->onFirstPaint();
        });
    }
}

void UserWindow::addAppListener (AppListener* listener)
{
    if (listener == nullptr)
        return;

    ListenerArray::add (appListeners, listener);
    if (menuBar != nullptr)
        menuBar->addAppListener (listener);
}

void UserWindow::removeAppListener (AppListener* listener)
{
    ListenerArray::remove (appListeners, listener);
    if (menuBar != nullptr)
        menuBar->removeAppListener (listener);
}

void UserWindow::createMenuBar (juce::ApplicationCommandManager& manager)
{
    auto bar = std::make_unique<juce::MainMenuBar> (manager);
    menuBar = bar.get();
    setMenuBarComponent (bar.release());
    addKeyListener (manager.getKeyMappings());
}

//==============================================================================
bool UserWindow::isRecipeAddress (const juce::String& text)
{
    if (! NetworkStatus::isMakerConfigured())
        return false;

    const auto prefix = NetworkStatus::getMakerAddress() + "/";
    return text.startsWithIgnoreCase (prefix)
        && text.endsWithIgnoreCase (".recipe")
        && ! text.substring (prefix.length()).containsAnyOf ("?#");
}

bool UserWindow::isInterestedInTextDrag (const juce::String& text)
{
    return isRecipeAddress (text.trim());
}

void UserWindow::textDropped (const juce::String& text, int, int)
{
    downloadDroppedRecipe (text.trim());
}

bool UserWindow::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (auto& f : files)
        if (isRecipeAddress (f.trim()))
            return true;
    return false;
}

void UserWindow::filesDropped (const juce::StringArray& files, int, int)
{
    for (auto& f : files)
        if (isRecipeAddress (f.trim()))
            downloadDroppedRecipe (f.trim());
}

namespace
{
    // Fetches the address into target on a download thread; a complete answer of at
    // most maxBytes, without an HTTP error status, is the only thing written.
    bool fetchRecipe (const juce::String& address, const juce::File& target, juce::int64 maxBytes,
                      const std::function<bool()>& shouldStop)
    {
        // An earlier file of the name goes first, whatever this download brings.
        if (! target.deleteFile() || target.exists())
            return false;

        juce::WebInputStream stream (juce::URL (address), true);
        stream.withConnectionTimeout (10000).withNumRedirectsToFollow (10);
        juce::MemoryBlock content;
        {
            // A stop (the window closes) ends the download at once, also inside
            // a connect or a read that waits for a slow server.
            const StreamWatch watch (stream, StreamWatch::noDeadline, shouldStop);

            if (! stream.connect (nullptr) || stream.isError() || stream.getStatusCode() >= 400)
                return false;

            stream.readIntoMemoryBlock (content, maxBytes + 1);
        }

        // An answer cut off (an error of the stream) is no recipe either.
        if (content.isEmpty() || (juce::int64) content.getSize() > maxBytes || shouldStop() || stream.isError())
            return false;

        if (target.create().failed() || ! target.appendData (content.getData(), content.getSize()))
        {
            target.deleteFile();
            return false;
        }

        return true;
    }

    struct DownloadJob : public juce::ThreadPoolJob
    {
        DownloadJob (juce::String a, juce::File t, std::function<void (bool)> d)
            : juce::ThreadPoolJob ("recipe download"), address (std::move (a)), target (std::move (t)), done (std::move (d)) {}

        JobStatus runJob() override
        {
            done (fetchRecipe (address, target, UserWindow::maxDownloadBytes, [this] { return shouldExit(); }));
            return jobHasFinished;
        }

        const juce::String address;
        const juce::File target;
        const std::function<void (bool)> done;
    };
}

bool UserWindow::downloadDroppedRecipe (const juce::String& address)
{
    if (app == nullptr || ! isRecipeAddress (address))
        return false;

    const auto fileName = address.fromLastOccurrenceOf ("/", false, false);
    if (fileName.isEmpty() || fileName == "." || fileName == "..")
        return false;

    juce::String tempPath;
    app->getStoreValue ("allowed_folders", "temp", tempPath);
    if (tempPath.isEmpty() || ! juce::File::isAbsolutePath (tempPath))
        return false;

    bool offline = false;
    app->isOffline (offline);
    if (offline)
        return false;

    const juce::File folder (tempPath);
    const auto target = folder.getChildFile (fileName);
    if (! folder.isDirectory())
        return false;

    // The answer may take seconds: the message thread goes on, and the result comes
    // back to it only while this window still exists.
    if (downloads == nullptr)
        downloads = std::make_unique<juce::ThreadPool> (1);

    juce::Component::SafePointer<UserWindow> window (this);
    downloads->addJob (new DownloadJob (address, target, [window, target] (bool complete)
    {
        juce::MessageManager::callAsync ([window, target, complete]
        {
            if (auto* w = window.getComponent())
                w->downloadFinished (target, complete);
        });
    }), true);

    return true;
}

void UserWindow::downloadFinished (const juce::File& target, bool complete)
{
    const bool handOver = complete && app != nullptr && target.existsAsFile();
    if (handOver)
        app->addFile (target.getFullPathName());

    if (onDownloadFinished)
        onDownloadFinished (handOver ? target : juce::File());
}
