#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/AppListener.h"
#include "ui/cookbook/NucleusFlavourTron.h"
#include "ui/cookbook/SidePanelHeader.h"
#include "ui/cookbook/SidePanelList.h"
#include "ui/forms/DialogComponent.h"
#include "ui/forms/SettingsComponent.h"
#include "ui/main/FileListModel.h"
#include "ui/main/InterfaceUserListener.h"
#include "ui/main/Ring.h"
#include "ui/main/ValueTreeItem.h"

/**
    The main window's content component. It builds, owns and lays out every
    control of the window: the header with the cookbook, config, about and menu
    buttons, the file view over the recipe preview, the footer with the recipe
    title and status lines, the start and cancel buttons and the progress bar,
    the cookbook side panel, the form dialog and the settings panel. It shows
    one of three modes (WindowMode): main, settings, dialog.

    It owns the file list and the three rings that carry log lines, main
    messages and file-list operations from the "Pool" thread, and drains them
    with its 100 ms timer on the message thread, which also keeps the start and
    cancel buttons in line with whether a job runs. Messages of the application
    itself (showNotice) show in a notice in front of every panel, never under
    the cookbook or the settings, until clicked or for noticeMilliseconds;
    Run, the recipe's help and its settings close the cookbook, so that what
    they say in the footer is not under it. A ring that fills, or a
    file list with records waiting behind its ring, wakes the drain at once
    instead of waiting for the next tick; the file operations are applied for
    at most drainBudgetMs per turn, and a turn that leaves some behind asks for
    the next turn at once, so a long backlog is applied quickly without
    holding the message thread.

    Threads: construction, layout, painting, mouse handling, button clicks and
    the timer run on the message thread. logMessage, setMainMessage,
    setProgress, refreshSettings, the file-list producers and readers, the item
    cache and the UI state may be called from any thread; they only store or
    queue.
*/
class InterfaceUser : public juce::Component,
                      public InterfaceUserListener,
                      public juce::Timer,
                      public juce::DragAndDropContainer,
                      public juce::Button::Listener,
                      private juce::AsyncUpdater,
                      public juce::FileDragAndDropTarget
{
public:
    /** The file view: the files of the list under a hidden root item. A click
        outside the rows deselects every row; a right-click there shows the
        File menu. */
    class TreeTool : public juce::TreeView
    {
    public:
        explicit TreeTool (const juce::String& name);
        ~TreeTool() override;

        void mouseDown (const juce::MouseEvent&) override;

        /** Files dropped on the list go to its rows, unless refusesDrop says no. */
        void filesDropped (const juce::StringArray& files, int x, int y) override;

        juce::Array<AppListener*> appListeners;

        /** Shows the File menu (set by the window). */
        std::function<void()> showFileMenu;

        /** Answers true, having said why, when dropped files are refused (set by the window). */
        std::function<bool()> refusesDrop;
    };

    InterfaceUser();
    ~InterfaceUser() override;

    // juce::Component
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    // juce::Button::Listener: the header and footer buttons
    void buttonClicked (juce::Button*) override;

    // juce::FileDragAndDropTarget: files and folders dropped on the window join the list. While a
    // job runs they are refused, on the list as around it, and the notice says why: JUCE's X11 drop
    // target accepts every drag, so the pointer cannot show the refusal.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // juce::Timer: the rings, the job state and the file-list notice (message thread)
    void timerCallback() override;

    /** The longest the file operations of one drain may take (message thread). */
    double drainBudgetMs = 10.0;

    // InterfaceUserListener
    void refreshSettings() override;
    void logMessage (const juce::String& line) override;
    void setProgress (double percent) override;
    void addDroppedFiles (juce::StringArray files, int insertIndex, int group) override;
    void selectRecipeByFile (juce::String recipePath) override;
    void reselectCurrentRecipe() override;
    void getItems (juce::var& out) override                 { fileList.getItems (out); }
    void setItems (const juce::var& items) override         { fileList.setItems (items); }
    void clearItemCache() override;
    void setFiles (const juce::var& files) override         { fileList.setFiles (files); }
    void getFiles (juce::var& out) override                 { fileList.getFiles (out); }
    void getFilePaths (juce::StringArray& out) override     { fileList.getFilePaths (out); }
    void isRunning (bool& out) override                     { out = running.load(); }
    void setRunning (const bool& value) override            { running.exchange (value); }
    void setPermissionState (bool asking) override;
    void showAbout() override;
    void setMode (int mode, bool force) override;
    void showCookbook() override;
    void hideCookbook() override;
    void addFiles (const juce::StringArray& paths, int insertIndex, int group) override;
    void addFile (juce::String path, int insertIndex, int group) override;
    void removeFile (juce::String path, const int& index) override   { fileList.removeFile (path, index); }
    void removeSelectedFiles() override;
    void selectAllFiles() override;
    void clearGroupOfSelectedFiles() override;
    void removeAllFiles() override                          { fileList.removeAllFiles(); }
    void rebuildRecipeList (bool) override;
    void setRecipeInfo (juce::String chef, juce::String title, juce::String description, juce::String instructions) override;
    void setRecipeFunctions (juce::String functions) override;
    void setMainMessage (juce::String text) override;
    void showNotice (juce::String text) override;
    void clearFileProperties() override                     { fileList.clearFileProperties(); }
    void getFileProperty (juce::String path, int index, juce::String key, juce::String& out) override;
    void setFileProperty (juce::String path, const int& index, juce::String key, juce::String value) override;
    void removeFileProperty (juce::String path, const int& index, juce::String key) override;
    void showTooltip (int x, int y, juce::String text) override;
    void updateColours() override;
    void queueAssetRequest (juce::String asset) override;
    void setFileListEmpty (bool empty) override;
    void startDrag (const juce::var& description, juce::Component* source, const juce::Image& image) override;
    void scrollFiles (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override;
    void getUiState (juce::var& out) override               { fileList.getUiState (out); }
    void setUiState (const juce::var& state) override       { fileList.setUiState (state); }
    void showDialog() override;
    void hideDialog() override;
    void getInstallerRecipes (juce::StringArray& paths, juce::StringArray& tools, juce::StringArray& titles) override;

    juce::String getShownMainMessage() const                { return statusTextLabel->getText(); }

    /** The notice as shown; empty while none is. */
    juce::String getShownNotice() const;
    void hideNotice();

    /** The notice for files dropped while a job runs. */
    static constexpr const char* dropRefusedNote = "A recipe is running: add files when it ends";

    /** How long a notice stays unless clicked away. */
    static constexpr juce::uint32 noticeMilliseconds = 20000;

    /** The stored progress (1.0 = complete, not clamped), and the copy the bar shows. */
    double getProgressValue() const noexcept                { return progressValue.load(); }
    double getShownProgress() const noexcept                { return shownProgress; }

    int getCurrentMode() const noexcept                     { return currentMode; }
    bool offersMain() const noexcept                        { return hasMain; }
    bool offersOnConfig() const noexcept                    { return hasOnConfig; }
    bool offersOnAbout() const noexcept                     { return hasOnAbout; }
    juce::String getRecipeTitle() const                     { return recipeTitle; }
    juce::String getRecipeDescription() const               { return recipeDescription; }

    /** The five palette colours that paint the window and colour its labels and header buttons. */
    juce::Array<juce::Colour> getPalette() const;

    /** The palette used while no other is given: grey, grey, blue, light grey, white. */
    static juce::Array<juce::Colour> defaultPalette();

    /** The file list itself (the tree view and tests read it). */
    FileListModel& getFileList() noexcept                   { return fileList; }

    /** The file view's root item: one sub-item per listed file. */
    ValueTreeItem& getRootItem() noexcept                   { return *rootItem; }

    /** Shows the File menu at the mouse (message thread). */
    void showFileMenu();

    /** Set by the application: the palette of the selected recipe (empty: the default one). */
    std::function<juce::Array<juce::Colour>()> paletteSource;

    /** Set by the application: its File menu, shown by the menu button. */
    std::function<juce::PopupMenu()> fileMenuSource;

    juce::Array<AppListener*> appListeners;
    juce::Array<SidePanelListListener*> recipeListListeners;

    static constexpr int headerHeight = 53;
    static constexpr int footerHeight = 115;      // also the width kept for the start button
    static constexpr int controlBarHeight = 75;   // the label panel and the start and cancel buttons

    // The children, each named after its member ("sidepanel" for the side panel).
    std::unique_ptr<SidePanelList> recipeList;
    SidePanelHeader* sidePanelHeader = nullptr;   // owned by the side panel
    std::unique_ptr<juce::DropShadower> dialogShadow;
    std::unique_ptr<juce::Label> recipeNameLabel, statusTextLabel;
    std::unique_ptr<NucleusFlavourTron> nucleusFlavourTron;
    std::unique_ptr<TreeTool> filesTreeView;
    std::unique_ptr<juce::TextButton> cancelButton, menuButton;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::TextButton> startButton;
    std::unique_ptr<DialogComponent> dialogComponent;
    std::unique_ptr<SettingsComponent> settingsComponent;
    std::unique_ptr<juce::TextButton> aboutButton, configButton;
    std::unique_ptr<juce::SidePanel> sidePanel;
    std::unique_ptr<juce::TextButton> cookbookButton;
    std::unique_ptr<juce::Label> noticeLabel;     // in front of the side panel and the settings

protected:
    /** Whether the start/cancel buttons disagree with the running flag (the timer then applies the mode again). */
    bool buttonsNeedModeRecheck() const;

    /** The information box after the item cache was cleared (message thread). */
    virtual void showItemCacheCleared();

    /** Shows the About box without waiting for it (message thread). */
    virtual void showAboutBox (const juce::String& title, const juce::String& message);

private:
    // juce::AsyncUpdater: a drain between ticks (message thread).
    void handleAsyncUpdate() override;
    void drainMessages();
    void drainFileOperations();

    /** The selected rows' "idpath" texts, top row first (rows are the files in list order). */
    juce::StringArray getSelectedIdPaths() const;

    /** While a job runs: logs and shows why dropped files are not added, and answers true. */
    bool refuseDropWhileRunning();

    /** Where the form dialog goes for the size of its content. */
    juce::Rectangle<int> dialogBounds() const;

    std::atomic<bool> running { false };
    std::atomic<double> progressValue { 0.0 };   // stored from any thread
    double shownProgress = 0.0;                  // what the bar shows, copied by the timer

    Ring<juce::String> logLineQueue, mainMessageQueue;
    FileListModel fileList;                      // holds the file-operation ring, item cache and UI state
    std::unique_ptr<ValueTreeItem> rootItem;
    bool firstTickPending = true;
    juce::uint32 noticeEnd = 0;

    juce::String recipeChef, recipeTitle, recipeDescription;
    int currentMode = WindowMode::none;
    bool hasMain = false, hasOnConfig = false, hasOnAbout = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InterfaceUser)
};
