#include "ui/main/InterfaceUser.h"
#include "core/ListenerArray.h"
#include "ui/main/FileListView.h"

#include <cstdlib>

InterfaceUser::InterfaceUser()
{
    for (auto* label : { &recipeNameLabel, &statusTextLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        addAndMakeVisible (label);
    }
    addAndMakeVisible (progressBar);
    progressBar.setTextToDisplay ({});

    // Every applied record may change what the file view shows.
    fileList.onApplied = [this]
    {
        if (filesTreeView != nullptr)
            filesTreeView->repaint();

        setFileListEmpty (fileList.getNumFiles() <= 0);
    };
    fileList.isDraining = [this] { return isTimerRunning(); };
    fileList.onBacklog = [this] { triggerAsyncUpdate(); };

    // The files as a plain list: one tree item per file under a hidden root.
    filesTreeView = std::make_unique<juce::TreeView> ("filesTreeView");
    filesTreeView->setRootItem (new FileListRootItem (fileList));
    filesTreeView->setRootItemVisible (false);
    filesTreeView->setMultiSelectEnabled (true);
    addAndMakeVisible (*filesTreeView);

    setSize (600, 400);
    startTimer (100);
}

bool InterfaceUser::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (auto& f : files)
        if (juce::File::isAbsolutePath (f) && juce::File (f).exists())
            return true;
    return false;
}

void InterfaceUser::filesDropped (const juce::StringArray& files, int, int)
{
    juce::StringArray paths;
    for (auto& f : files)
        if (juce::File::isAbsolutePath (f) && juce::File (f).exists())
            paths.add (f);

    addDroppedFiles (paths, -1, -1);
}

InterfaceUser::~InterfaceUser()
{
    stopTimer();
    if (filesTreeView != nullptr)
        filesTreeView->deleteRootItem();
    fileList.onApplied = nullptr;
    fileList.isDraining = nullptr;
    fileList.onBacklog = nullptr;
    cancelPendingUpdate();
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

    if (filesTreeView != nullptr)
        filesTreeView->setBounds (area);
}

//==============================================================================
bool InterfaceUser::buttonsNeedModeRecheck() const
{
    if (cancelButton == nullptr || startButton == nullptr)
        return false;

    const bool isRunningNow = running.load();
    return isRunningNow != cancelButton->isVisible()
        || (! isRunningNow && startButton->isVisible() && ! startButton->isEnabled());
}

void InterfaceUser::timerCallback()
{
    // The job state.
    bool jobRunning = false;
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.isJobRunning (jobRunning); });
    if (jobRunning != running.load())
        setRunning (jobRunning);

    // Start and cancel follow the running flag; re-applying the mode puts them right.
    if (buttonsNeedModeRecheck())
    {
        const bool force = (aboutButton != nullptr && aboutButton->isEnabled())
                        || (configButton != nullptr && configButton->isEnabled())
                        || cancelButton->isVisible();
        setMode (currentMode, force);
    }

    shownProgress = progressValue.load();

    // Main messages (each in turn, the last one stays), then log lines.
    drainMessages();

    // On the first tick only: the cookbook header's mode and the colours.
    if (firstTickPending)
    {
        firstTickPending = false;

        juce::String showMore;
        ListenerArray::call (appListeners, [&] (AppListener& l) { l.getSetting ("show_more_recipes", showMore); });
        if (sidePanelHeader != nullptr)
            sidePanelHeader->setOfflineMode (std::atoi (showMore.toRawUTF8()) > 0);

        updateColours();
    }

    // Files added in an earlier tick are reported once.
    if (fileList.consumeFileListChanged())
        ListenerArray::call (appListeners, [] (AppListener& l) { l.fileListChanged(); });

    // File operations, as many as the budget allows.
    drainFileOperations();
}

void InterfaceUser::handleAsyncUpdate()
{
    // A stopped timer (shutdown, or a caller that drains by hand) drains nothing.
    if (! isTimerRunning())
        return;

    drainMessages();
    drainFileOperations();
}

void InterfaceUser::drainMessages()
{
    // Main messages each in turn (the last one stays); log lines are only drained.
    juce::String text;
    while (mainMessageQueue.pop (text))
        statusTextLabel.setText (text, juce::dontSendNotification);

    while (logLineQueue.pop (text)) {}
}

void InterfaceUser::drainFileOperations()
{
    // The rest, when the budget ran out, at once in a turn of its own.
    fileList.applyPendingOperations (-1, drainBudgetMs);

    if (fileList.getNumPendingOperations() > 0)
        triggerAsyncUpdate();
}

//==============================================================================
void InterfaceUser::logMessage (const juce::String& line)
{
    if (! logLineQueue.tryPush (line) || logLineQueue.isFull())
        triggerAsyncUpdate();
}

void InterfaceUser::setMainMessage (juce::String text)
{
    if (! mainMessageQueue.tryPush (text) || mainMessageQueue.isFull())
        triggerAsyncUpdate();
}

void InterfaceUser::setProgress (double percent)
{
    progressValue.store (percent / 100.0);
}

//==============================================================================
void InterfaceUser::addDroppedFiles (juce::StringArray files, int insertIndex, int group)
{
    const auto copy = files;
    addFiles (copy, insertIndex, group);
}

void InterfaceUser::addFiles (const juce::StringArray& paths, int insertIndex, int group)
{
    for (auto& path : paths)
        addFile (path, insertIndex, group);
}

void InterfaceUser::addFile (juce::String path, int insertIndex, int group)
{
    bool handled = false;
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.importRecipeFile (path, handled); });

    if (! handled)
        fileList.addFile (path, insertIndex, group);
}

void InterfaceUser::getFileProperty (juce::String path, int index, juce::String key, juce::String& out)
{
    out = fileList.getFileProperty (path, index, key);
}

void InterfaceUser::setFileProperty (juce::String path, const int& index, juce::String key, juce::String value)
{
    fileList.setFileProperty (path, index, key, value);
}

void InterfaceUser::removeFileProperty (juce::String path, const int& index, juce::String key)
{
    fileList.removeFileProperty (path, index, key);
}

//==============================================================================
juce::StringArray InterfaceUser::getSelectedIdPaths() const
{
    juce::StringArray idpaths;
    if (filesTreeView == nullptr)
        return idpaths;

    const auto tree = fileList.getTree();
    for (int i = 0; i < filesTreeView->getNumSelectedItems (-1); ++i)
        if (auto* item = filesTreeView->getSelectedItem (i))
            idpaths.add (tree.getChild (item->getRowNumberInTree())[FileListKeys::idpath].toString());

    return idpaths;
}

void InterfaceUser::removeSelectedFiles()
{
    fileList.removeFiles (getSelectedIdPaths());
}

void InterfaceUser::clearGroupOfSelectedFiles()
{
    fileList.clearGroups (getSelectedIdPaths());
}

void InterfaceUser::selectAllFiles()
{
    if (filesTreeView == nullptr)
        return;

    auto* root = filesTreeView->getRootItem();
    if (root == nullptr)
        return;

    if (filesTreeView->getNumSelectedItems (-1) == fileList.getNumFiles())
    {
        filesTreeView->clearSelectedItems();
        return;
    }

    for (int i = 0; i < root->getNumSubItems(); ++i)
        root->getSubItem (i)->setSelected (true, false);
}

void InterfaceUser::clearItemCache()
{
    fileList.clearItems();
    ListenerArray::call (appListeners, [] (AppListener& l) { l.writeToLog ("Item Cache cleared"); });
    showItemCacheCleared();
}

void InterfaceUser::showItemCacheCleared()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, JUCE_APPLICATION_NAME_STRING, "Cuvantrel cleaned !");
}

//==============================================================================
void InterfaceUser::setMode (int mode, bool force)
{
    if (mode == currentMode && ! force)
        return;
    currentMode = mode;
    repaint();
}

void InterfaceUser::setRecipeInfo (juce::String chef, juce::String title, juce::String description, juce::String)
{
    recipeChef = chef;
    recipeTitle = title;
    recipeDescription = description;
    recipeNameLabel.setText (title, juce::dontSendNotification);
}

void InterfaceUser::showTooltip (int x, int y, juce::String text)
{
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.showTooltip (x, y, text); });
}
