#include "ui/main/InterfaceUser.h"
#include "app/ListenerArray.h"

InterfaceUser::InterfaceUser()
{
    setSize (900, 700);

    for (auto* label : { &recipeNameLabel, &statusTextLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
    }
    addAndMakeVisible (progressBar);

    startTimer (100);
}

InterfaceUser::~InterfaceUser()
{
    stopTimer();
}

void InterfaceUser::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void InterfaceUser::resized()
{
    auto area = getLocalBounds().reduced (10);
    auto footer = area.removeFromBottom (75);
    progressBar.setBounds (footer.removeFromBottom (20));
    recipeNameLabel.setBounds (footer.removeFromTop (footer.getHeight() / 2));
    statusTextLabel.setBounds (footer);
}

void InterfaceUser::timerCallback()
{
    juce::String latest;
    {
        const juce::ScopedLock sl (queueLock);
        pendingLogLines.clear();            // log lines are only drained here
        if (! pendingMainMessages.isEmpty())
            latest = pendingMainMessages[pendingMainMessages.size() - 1];
        pendingMainMessages.clear();
    }

    if (latest.isNotEmpty())
        statusTextLabel.setText (latest, juce::dontSendNotification);

    progressBar.repaint();
}

void InterfaceUser::refreshSettings() {}

void InterfaceUser::logMessage (const juce::String& line)
{
    const juce::ScopedLock sl (queueLock);
    if (pendingLogLines.size() < 999)
        pendingLogLines.add (line);
}

void InterfaceUser::setProgress (double percent)
{
    progressValue = percent / 100.0;
}

void InterfaceUser::setMainMessage (juce::String text)
{
    const juce::ScopedLock sl (queueLock);
    if (pendingMainMessages.size() < 999)
        pendingMainMessages.add (text);
}

void InterfaceUser::addDroppedFiles (juce::StringArray files, int insertIndex, int group)
{
    addFiles (files, insertIndex, group);
}

void InterfaceUser::addFiles (const juce::StringArray& paths, int insertIndex, int group)
{
    for (auto& p : paths)
        addFile (p, insertIndex, group);
}

void InterfaceUser::addFile (juce::String path, int insertIndex, int group)
{
    bool handled = false;
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.importRecipeFile (path, handled); });
    if (handled)
        return;

    const juce::ScopedLock sl (queueLock);
    filePaths.add (path);
}

void InterfaceUser::removeFile (juce::String path, const int& index)
{
    const juce::ScopedLock sl (queueLock);
    filePaths.removeString (path);
}

void InterfaceUser::removeAllFiles()
{
    const juce::ScopedLock sl (queueLock);
    filePaths.clear();
}

void InterfaceUser::getFiles (juce::var& out)
{
    const juce::ScopedLock sl (queueLock);
    juce::Array<juce::var> files;
    for (int i = 0; i < filePaths.size(); ++i)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("path", filePaths[i]);
        o->setProperty ("index", 0);
        files.add (juce::var (o));
    }
    out = files;
}

void InterfaceUser::setFiles (const juce::var& files)
{
    const juce::ScopedLock sl (queueLock);
    filePaths.clear();
    if (auto* a = files.getArray())
        for (auto& f : *a)
            filePaths.add (f["path"].toString());
}

void InterfaceUser::getFilePaths (juce::StringArray& out)
{
    const juce::ScopedLock sl (queueLock);
    out.addArray (filePaths);
}

void InterfaceUser::getItems (juce::var& out)
{
    const juce::ScopedLock sl (queueLock);
    if (itemCache.getDynamicObject() == nullptr)
        itemCache = juce::var (new juce::DynamicObject());
    out = itemCache;
}

void InterfaceUser::setItems (const juce::var& items)
{
    const juce::ScopedLock sl (queueLock);
    itemCache = items;
}

void InterfaceUser::clearItemCache()
{
    {
        const juce::ScopedLock sl (queueLock);
        itemCache = juce::var();
    }
    ListenerArray::call (appListeners, [] (AppListener& l) { l.writeToLog ("Item Cache cleared"); });
}

void InterfaceUser::setMode (int mode, bool force)
{
    if (mode == currentMode && ! force)
        return;
    currentMode = mode;
    repaint();
}

void InterfaceUser::setRecipeInfo (juce::String chef, juce::String title, juce::String, juce::String)
{
    recipeNameLabel.setText (title, juce::dontSendNotification);
}

void InterfaceUser::showTooltip (int x, int y, juce::String text)
{
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.showTooltip (x, y, text); });
}

void InterfaceUser::getUiState (juce::var& out)
{
    const juce::ScopedLock sl (queueLock);
    if (uiState.getDynamicObject() == nullptr)
        out = juce::var (new juce::DynamicObject());
    else
        out = uiState;
}

void InterfaceUser::setUiState (const juce::var& state)
{
    const juce::ScopedLock sl (queueLock);
    uiState = state;
}
