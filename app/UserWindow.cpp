#include "app/UserWindow.h"
#include "core/ListenerArray.h"
#include "app/CuvantrelApplication.h"
#include "core/platform/NetworkStatus.h"

UserWindow::UserWindow (const juce::String& title, juce::Colour background)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, false)
{
}

UserWindow::~UserWindow()
{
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

void UserWindow::closeButtonPressed()
{
    if (auto* instance = juce::JUCEApplication::getInstance())
        instance->systemRequestedQuit();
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
    target.deleteFile();
    if (target.exists() || ! folder.isDirectory())
        return false;

    auto stream = juce::URL (address).createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
            .withProgressCallback ([] (int, int) { return true; })
            .withConnectionTimeoutMs (10000)
            .withNumRedirectsToFollow (10));

    if (stream == nullptr)
        return false;

    if (auto* web = dynamic_cast<juce::WebInputStream*> (stream.get()))
        if (web->getStatusCode() >= 400)
            return false;

    juce::MemoryBlock content;
    stream->readIntoMemoryBlock (content, maxDownloadBytes + 1);
    if (content.isEmpty() || (juce::int64) content.getSize() > maxDownloadBytes)
        return false;

    if (target.create().failed() || ! target.appendData (content.getData(), content.getSize()))
    {
        target.deleteFile();
        return false;
    }

    app->addFile (target.getFullPathName());
    return true;
}
