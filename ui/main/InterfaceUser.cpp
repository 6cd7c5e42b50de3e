/*
 * Serves as the main window: the constructor builds the header buttons, the footer labels,
 * start/cancel and the progress bar, the files tree, the dialog, the settings, the cookbook side
 * panel and a notice label, and resized lays them out from the header, footer and control-bar
 * heights. A 100 ms timer asks the app listeners whether a job runs, re-applies the window mode
 * when start and cancel disagree with the running flag, copies the progress, drains the message
 * and log queues, and applies pending file-list operations within a time budget. Async updates
 * drain any backlog between ticks. setMode derives visibility and enablement from the mode, the
 * running flag and the functions the recipe offers. Requests to the app go out through
 * ListenerArray over appListeners, while file edits go to fileList, whose callbacks repaint the
 * file view.
 */
#include "ui/main/InterfaceUser.h"
#include "core/ListenerArray.h"
#include "ui/main/AboutText.h"

#include <cstdlib>

namespace
{
    const juce::Colour headerButtonText (0xFF888EA8);
    // The same hue as the header text, at an alpha of 0x33 (about 20%), used as the toggled-on
    // background of every button made below.
    const juce::Colour buttonOn (0x33888EA8);

    // Only creates and colours the button; each caller adds it as a child and registers itself as
    // its listener.
    std::unique_ptr<juce::TextButton> makeButton (const juce::String& name, const juce::String& text, juce::Colour colour)
    {
        auto button = std::make_unique<juce::TextButton> (name);
        button->setButtonText (text);
        button->setColour (juce::TextButton::buttonColourId, colour);
        button->setColour (juce::TextButton::buttonOnColourId, buttonOn);
        return button;
    }

    void setTextColours (juce::TextButton& button, juce::Colour colour)
    {
        button.setColour (juce::TextButton::textColourOffId, colour);
        button.setColour (juce::TextButton::textColourOnId, colour);
    }

    // The TextEditor colour covers the editor a label opens when edited, so both states share one
    // colour.
    void setTextColours (juce::Label& label, juce::Colour colour)
    {
        label.setColour (juce::Label::textColourId, colour);
        label.setColour (juce::TextEditor::textColourId, colour);
    }
}

InterfaceUser::InterfaceUser()
{
    // Each label is added as a child as soon as it is made, with a transparent editor background.
    auto makeLabel = [this] (const juce::String& name)
    {
        auto label = std::make_unique<juce::Label> (name);
        addAndMakeVisible (*label);
        juce::Font font (22.0f);
        font.setTypefaceStyle ("Regular");
        label->setFont (font);
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
        return label;
    };
    recipeNameLabel = makeLabel ("recipeNameLabel");
    statusTextLabel = makeLabel ("statusTextLabel");

    nucleusFlavourTron = std::make_unique<NucleusFlavourTron>();
    addAndMakeVisible (*nucleusFlavourTron);
    nucleusFlavourTron->setName ("nucleusFlavourTron");
    // Starts with the default palette; updateColours replaces it on the first timer tick with
    // whatever getPalette returns.
    nucleusFlavourTron->palette = defaultPalette();

    filesTreeView = std::make_unique<TreeTool> (juce::String());
    addAndMakeVisible (*filesTreeView);
    filesTreeView->setName ("filesTreeView");
    filesTreeView->setColour (juce::Label::textColourId, defaultPalette()[0]);

    cancelButton = makeButton ("cancelButton", juce::translate ("cancel"), juce::Colour (0xFFB95A5A));
    addAndMakeVisible (*cancelButton);
    cancelButton->addListener (this);

    menuButton = makeButton ("menuButton", juce::translate ("menu"), juce::Colour (0x00161616));
    addAndMakeVisible (*menuButton);
    menuButton->addListener (this);
    setTextColours (*menuButton, headerButtonText);

    // The bar holds a reference to shownProgress, which only the timer writes, copying it from the
    // atomic progressValue.
    progressBar = std::make_unique<juce::ProgressBar> (shownProgress);
    addAndMakeVisible (*progressBar);
    progressBar->setName ("progressBar");

    startButton = makeButton ("startButton", juce::translate ("start"), juce::Colour (0xFF009688));
    addAndMakeVisible (*startButton);
    startButton->addListener (this);
    setTextColours (*startButton, juce::Colours::white);

    dialogComponent = std::make_unique<DialogComponent>();
    addAndMakeVisible (*dialogComponent);
    dialogComponent->setName ("dialogComponent");

    settingsComponent = std::make_unique<SettingsComponent>();
    addAndMakeVisible (*settingsComponent);
    settingsComponent->setName ("settingsComponent");
    settingsComponent->palette = defaultPalette();

    aboutButton = makeButton ("aboutButton", juce::translate ("about"), juce::Colour (0x00000000));
    addAndMakeVisible (*aboutButton);
    aboutButton->addListener (this);
    setTextColours (*aboutButton, headerButtonText);

    configButton = makeButton ("configButton", juce::translate ("config"), juce::Colour (0x00363636));
    addAndMakeVisible (*configButton);
    configButton->addListener (this);
    setTextColours (*configButton, headerButtonText);

    // Panel 420 pixels wide, placed on the left.
    sidePanel = std::make_unique<juce::SidePanel> ("", 420, true);
    addAndMakeVisible (*sidePanel);
    sidePanel->setName ("sidepanel");

    cookbookButton = makeButton ("cookbookButton", {}, juce::Colour (0x00000000));
    addAndMakeVisible (*cookbookButton);
    cookbookButton->addListener (this);
    setTextColours (*cookbookButton, headerButtonText);

    // Near-black shadow at half alpha (0x80), radius 5, offset 3 pixels right and down.
    dialogShadow = std::make_unique<juce::DropShadower> (
        juce::DropShadow (juce::Colours::black.withLightness (0.05f).withAlpha ((juce::uint8) 0x80), 5, { 3, 3 }));
    dialogShadow->setOwner (dialogComponent.get());
    // Brought to the front without taking keyboard focus.
    dialogComponent->toFront (false);

    menuButton->setTooltip ("Main menu");
    aboutButton->setTooltip ("Recipe help");
    configButton->setTooltip ("Recipe settings");
    cookbookButton->setTooltip ("Open cookbook");

    sidePanel->setShadowWidth (3);

    cookbookButton->setComponentID ("cookbookButton");
    cookbookButton->setButtonText ("Open cookbook");

    recipeNameLabel->setText ({}, juce::dontSendNotification);
    statusTextLabel->setText ({}, juce::dontSendNotification);
    // Hidden until setMode selects the settings mode.
    settingsComponent->setVisible (false);

    // Clicks on the labels and the file view close the side panel (mouseDown).
    recipeNameLabel->addMouseListener (this, true);
    statusTextLabel->addMouseListener (this, true);
    filesTreeView->addMouseListener (this, true);

    // One row per file under a hidden root item; rows and the view's empty area show the File menu.
    rootItem = std::make_unique<ValueTreeItem> (fileList.getTree(), fileList.getTreeLock());
    rootItem->listeners.add (this);
    rootItem->showFileMenu = [this] { showFileMenu(); };
    filesTreeView->showFileMenu = [this] { showFileMenu(); };
    filesTreeView->refusesDrop = [this] { return refuseDropWhileRunning(); };
    // The root is hidden, so each file row appears at the top level and nothing is shown expanded.
    filesTreeView->setRootItemVisible (false);
    filesTreeView->setTitle ("FilesTreeView");
    filesTreeView->setRootItem (rootItem.get());
    filesTreeView->setDefaultOpenness (false);
    filesTreeView->setMultiSelectEnabled (true);

    progressBar->setTextToDisplay ({});

    setTextColours (*recipeNameLabel, juce::Colour (0xFFF8F9FA));
    setTextColours (*statusTextLabel, juce::Colour (0xFFF8F9FA));

    // Every applied record may change what the file view shows.
    fileList.onApplied = [this]
    {
        filesTreeView->repaint();
        setFileListEmpty (fileList.getNumFiles() <= 0);
    };
    // Reports whether the timer that drains the file operations is running.
    fileList.isDraining = [this] { return isTimerRunning(); };
    // A backlog asks for an async update, so handleAsyncUpdate drains before the next 100 ms tick.
    fileList.onBacklog = [this] { triggerAsyncUpdate(); };

    // setSize calls resized while noticeLabel does not exist yet, which is why resized checks it
    // for null.
    setSize (600, 400);
    startTimer (100);

    // These colours go on the look and feel this component uses, so other components sharing that
    // look and feel see them too.
    auto& lf = getLookAndFeel();
    lf.setColour (juce::SidePanel::backgroundColour, juce::Colours::white);
    lf.setColour (juce::SidePanel::dismissButtonNormalColour, juce::Colours::black.withLightness (0.8f));
    lf.setColour (juce::SidePanel::dismissButtonOverColour, juce::Colours::black.withLightness (0.9f));
    lf.setColour (juce::SidePanel::dismissButtonDownColour, juce::Colours::black.withLightness (0.5f));

    auto header = std::make_unique<SidePanelHeader>();
    // The side panel takes ownership of the header; only a raw pointer is kept, and the destructor
    // clears it before the panel goes.
    sidePanelHeader = header.get();
    sidePanel->setTitleBarComponent (header.release(), true, true);

    recipeList = std::make_unique<SidePanelList>();
    // The false argument means the panel does not delete the list; recipeList keeps it and is
    // reset last in the destructor.
    sidePanel->setContent (recipeList.get(), false);

    // The notice goes last and stays in front, the cookbook and the settings included.
    noticeLabel = std::make_unique<juce::Label> ("noticeLabel");
    noticeLabel->setComponentID ("noticeLabel");   // a click on it does not close the cookbook
    noticeLabel->setJustificationType (juce::Justification::centred);
    noticeLabel->setBorderSize ({ 4, 12, 4, 12 });
    noticeLabel->setColour (juce::Label::backgroundColourId, juce::Colour (0xf0303030));
    noticeLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    noticeLabel->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    noticeLabel->setTooltip ("Click to close");
    noticeLabel->setAlwaysOnTop (true);
    // Without nested children: only clicks on the label itself reach mouseDown, which hides the
    // notice.
    noticeLabel->addMouseListener (this, false);
    // Added hidden; showNotice makes it visible.
    addChildComponent (*noticeLabel);

    // The recipe list receives calls from this window and from the header, and the header receives
    // calls from the list.
    ListenerArray::add (recipeListListeners, static_cast<SidePanelListListener*> (recipeList.get()));
    ListenerArray::add (sidePanelHeader->listListeners, static_cast<SidePanelListListener*> (recipeList.get()));
    ListenerArray::add (recipeList->headerListeners, static_cast<SidePanelHeaderListener*> (sidePanelHeader));
}

// Shows interest as soon as one path is absolute and exists; a drag made only of relative or
// missing paths is not accepted.
bool InterfaceUser::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (auto& f : files)
        if (juce::File::isAbsolutePath (f) && juce::File (f).exists())
            return true;
    return false;
}

// Shared by the window and the tree: while a job runs it logs the refusal, shows the notice and
// returns true.
bool InterfaceUser::refuseDropWhileRunning()
{
    if (! running.load())
        return false;

    ListenerArray::call (appListeners, [] (AppListener& l) { l.writeToLog ("files not added: a job is running"); });
    showNotice (dropRefusedNote);
    return true;
}

void InterfaceUser::filesDropped (const juce::StringArray& files, int, int)
{
    // While a job runs the list is the job's: the rows refuse drops, and so does the
    // window. The refusal is made here, not by losing interest: JUCE remembers the
    // component a refused drag ended on and would go on refusing the next drag that
    // arrives over that same component, even once the job has ended.
    if (refuseDropWhileRunning())
        return;

    // Keeps only absolute, existing paths; a drop containing none ends with an empty list and adds
    // nothing.
    juce::StringArray paths;
    for (auto& f : files)
        if (juce::File::isAbsolutePath (f) && juce::File (f).exists())
            paths.add (f);

    // Passes -1 for both the insert index and the group.
    addDroppedFiles (paths, -1, -1);
}

InterfaceUser::~InterfaceUser()
{
    // The timer, the file-list callbacks and any queued async update are stopped before any child
    // is destroyed, so none of them can reach a component that is already gone.
    stopTimer();
    fileList.onApplied = nullptr;
    fileList.isDraining = nullptr;
    fileList.onBacklog = nullptr;
    cancelPendingUpdate();

    // The file view goes before its root item, the side panel before the list it shows.
    recipeNameLabel.reset();
    statusTextLabel.reset();
    nucleusFlavourTron.reset();
    filesTreeView.reset();
    cancelButton.reset();
    menuButton.reset();
    progressBar.reset();
    startButton.reset();
    dialogComponent.reset();
    settingsComponent.reset();
    aboutButton.reset();
    configButton.reset();
    // Cleared rather than deleted, because the side panel owns the header and deletes it on reset.
    sidePanelHeader = nullptr;
    sidePanel.reset();
    cookbookButton.reset();
    noticeLabel.reset();
    dialogShadow.reset();
    recipeList.reset();
}

// paint uses entry 4 for the background, entry 3 for the footer and entry 1 for the divider, while
// updateColours uses entry 0 as the text colour.
juce::Array<juce::Colour> InterfaceUser::defaultPalette()
{
    return { juce::Colour (0xFF5E5E5E), juce::Colour (0xFF777777), juce::Colour (0xFF5E71E8),
             juce::Colour (0xFFEEEEEE), juce::Colour (0xFFFFFFFF) };
}

juce::Array<juce::Colour> InterfaceUser::getPalette() const
{
    return paletteSource != nullptr ? paletteSource() : defaultPalette();
}

void InterfaceUser::paint (juce::Graphics& g)
{
    // The settings cover the whole window, so nothing behind them is painted.
    if (currentMode == WindowMode::settings)
        return;

    const auto palette = getPalette();
    auto entry = [&palette] (int i) { return palette[i]; };   // a missing entry is transparent black

    const int w = getWidth(), h = getHeight();
    const int hh = headerHeight, fh = footerHeight, cb = controlBarHeight;

    g.fillAll (entry (4));

    // The footer panel behind the labels: only its bottom-left corner rounded.
    g.setColour (entry (3));
    // The rounded footer panel spans x 18 to w - fh and is cb high; the square patches then fill
    // in its top-left corner and its right end, leaving only the bottom-left corner rounded.
    g.fillRoundedRectangle (juce::Rectangle<int> (18, h - fh, juce::jmax (0, w - 18 - fh), cb).toFloat(), 6.0f);
    g.fillRect (18, h - fh, 10, 10);
    g.fillRect (w - fh - 10, h - fh, 10, cb);

    // A one-pixel line along the bottom edge of the header.
    if (w > 0)
        g.fillRect (0, hh - 1, w, 1);

    // The divider between the two labels.
    g.setColour (entry (1).withAlpha ((juce::uint8) 0x26));
    // Drawn at the middle of the control bar, where the name label ends and the status label
    // begins.
    if ((float) (w - fh) > 18.0f)
        g.fillRect (18, h - fh + cb / 2, w - fh - 18, 1);
}

void InterfaceUser::resized()
{
    if (settingsComponent == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    const int hh = headerHeight, fh = footerHeight, cb = controlBarHeight;
    auto max0 = [] (int x) { return juce::jmax (x, 0); };

    settingsComponent->setBounds (0, 0, w, h);
    // 30-pixel square buttons centred vertically in the header, 32 pixels apart from the right
    // edge. For w = 600 they sit at x 542 (menu), 510 (about) and 478 (config).
    menuButton->setBounds (w - 58, (hh - 30) / 2, 30, 30);
    aboutButton->setBounds (w - 90, (hh - 30) / 2, 30, 30);
    configButton->setBounds (w - 122, (hh - 30) / 2, 30, 30);
    // The files view fills the space between the header and the footer, with a 10-pixel margin.
    filesTreeView->setBounds (10, hh, max0 (w - 20), max0 (h - hh - fh - 10));
    cookbookButton->setBounds (0, 0, max0 (hh), max0 (hh));
    // The name label takes the upper half of the control bar and the status label the lower half,
    // both ending where the start button begins.
    recipeNameLabel->setBounds (18, h - fh, max0 (max0 (w - 18) - fh), max0 (max0 (cb) - cb / 2));
    statusTextLabel->setBounds (18, h - fh + cb / 2, max0 (max0 (w - 18) - fh), max0 (max0 (cb) - cb / 2));
    // Cancel gets the same bounds as start; setMode shows only one of them at a time.
    startButton->setBounds (w - fh, h - fh, max0 (fh - 18), max0 (cb));
    cancelButton->setBounds (startButton->getBounds());
    // An 8-pixel bar centred vertically in the part of the footer below the control bar.
    progressBar->setBounds (20, h - fh + cb + (max0 (fh - cb) - 8) / 2, w - 40, 8);
    nucleusFlavourTron->setBounds (0, hh, w, h - hh - fh - 10);
    dialogComponent->setBounds (dialogBounds());

    // Above the footer, clear of the header: the footer's lines stay readable beside it.
    const int noticeWidth = juce::jmin (max0 (w - 40), 620), noticeHeight = 64;
    if (noticeLabel != nullptr)
        noticeLabel->setBounds ((w - noticeWidth) / 2, max0 (h - fh - 18 - noticeHeight), noticeWidth, noticeHeight);
}

// Sizes the dialog from its content size. When the content covers at least 57% of the window's
// area, the dialog takes the whole window; otherwise it is centred in the area inset by 20 pixels.
// For a 600x400 window and 300x200 content (ratio 0.25), aw is 560 and ah is 350, giving {150, 95,
// 300, 200}.
juce::Rectangle<int> InterfaceUser::dialogBounds() const
{
    const int w = getWidth(), h = getHeight();
    const auto content = dialogComponent->getContentBounds();
    const int cw = content.getWidth(), ch = content.getHeight();

    const auto contentArea = (juce::int64) cw * ch, area = (juce::int64) w * h;
    const float ratio = (contentArea > 0 && area > 0) ? (float) contentArea / (float) area : 0.0f;

    if (ratio >= 0.57f)
        return { 0, 0, w, h };

    const int aw = juce::jmax (w - 40, 0);
    // Is h - 50 for windows at least 51 pixels high, and 0 otherwise.
    const int ah = (h - 40 >= 11) ? h - 50 : 0;

    // Content at least as wide as the area takes the full width, with its height padded by 18 and
    // capped at ah, then centred vertically.
    if (aw <= cw)
    {
        const int height = juce::jmin (ch + 18, ah);
        return { 20, (ah - height) / 2 + 20, aw, height };
    }

    // Content at least as tall as the area takes the full height, with its width padded by 18 and
    // capped at aw, then centred horizontally.
    if (ah <= ch)
    {
        const int width = juce::jmin (cw + 18, aw);
        return { (aw - width) / 2 + 20, 20, width, ah };
    }

    return { (aw - cw) / 2 + 20, (ah - ch) / 2 + 20, cw, ch };
}

//==============================================================================
void InterfaceUser::mouseEnter (const juce::MouseEvent&)
{
    // Only toggles a flag on nucleusFlavourTron and repaints it.
    nucleusFlavourTron->hover = true;
    nucleusFlavourTron->repaint();
}

void InterfaceUser::mouseExit (const juce::MouseEvent&)
{
    nucleusFlavourTron->hover = false;
    nucleusFlavourTron->repaint();
}

void InterfaceUser::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == noticeLabel.get())
    {
        hideNotice();
        return;
    }

    // Only clicks on components with an empty component ID close the panel; the cookbook button
    // and the notice carry IDs, so clicks on them do not.
    if (sidePanel->isPanelShowing() && e.eventComponent != nullptr && e.eventComponent->getComponentID().isEmpty())
        sidePanel->showOrHide (false);
}

void InterfaceUser::buttonClicked (juce::Button* button)
{
    auto callApp = [this] (auto&& call) { ListenerArray::call (appListeners, call); };

    if (button == cancelButton.get())
    {
        // The buttons change only once the timer sees the job stop and re-applies the mode.
        callApp ([] (AppListener& l) { l.stopRecipe(); });
    }
    else if (button == menuButton.get())
    {
        // The menu opens anchored to the menu button, and only when a menu source has been set.
        if (fileMenuSource != nullptr)
            fileMenuSource().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (menuButton.get()));
    }
    else if (button == startButton.get())
    {
        // What the run says goes to the footer, which the cookbook would cover.
        sidePanel->showOrHide (false);
        callApp ([] (AppListener& l) { l.runMainFunction(); });
        // Start stays disabled until setMode runs again. If the next tick still sees no job,
        // buttonsNeedModeRecheck notices that start is showing but disabled and re-applies the
        // mode.
        startButton->setEnabled (false);
    }
    else if (button == aboutButton.get())
    {
        sidePanel->showOrHide (false);
        callApp ([] (AppListener& l) { l.runAboutFunction(); });
        // Disabled until the next mode application, which re-enables it only when the window is
        // idle in main mode.
        aboutButton->setEnabled (false);
    }
    else if (button == configButton.get())
    {
        sidePanel->showOrHide (false);
        callApp ([] (AppListener& l) { l.runConfigFunction(); });
        configButton->setEnabled (false);
    }
    else if (button == cookbookButton.get())
    {
        // Toggles the panel and gives the filter focus only when it has just opened.
        sidePanel->showOrHide (! sidePanel->isPanelShowing());
        if (sidePanel->isPanelShowing())
            sidePanelHeader->focusFilter();
    }
}

//==============================================================================
bool InterfaceUser::buttonsNeedModeRecheck() const
{
    // Guards the calls made before construction has finished or after destruction has begun.
    if (cancelButton == nullptr || startButton == nullptr)
        return false;

    const bool isRunningNow = running.load();
    // True when cancel's visibility disagrees with the running flag, or when no job runs yet start
    // is showing disabled.
    return isRunningNow != cancelButton->isVisible()
        || (! isRunningNow && startButton->isVisible() && ! startButton->isEnabled());
}

void InterfaceUser::timerCallback()
{
    // The job state.
    bool jobRunning = false;
    // Stays false when no listener answers.
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.isJobRunning (jobRunning); });
    if (jobRunning != running.load())
        setRunning (jobRunning);

    // Start and cancel follow the running flag; re-applying the mode puts them right.
    if (buttonsNeedModeRecheck())
    {
        // A job that shows a form before this timer saw it start leaves the window
        // in dialog mode with start showing: the cancel button must come all the same.
        const bool force = (aboutButton != nullptr && aboutButton->isEnabled())
                        || (configButton != nullptr && configButton->isEnabled())
                        || cancelButton->isVisible()
                        || running.load() != cancelButton->isVisible();
        // Re-applies the current mode; with force false, setMode returns without changing
        // anything.
        setMode (currentMode, force);
    }

    // Copies the atomic value into the double the progress bar reads on the message thread.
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

        // The palette is read through getPalette once here, and the result is pushed to every
        // coloured child.
        updateColours();
    }

    // A cookbook opened before the window was on screen gives its filter the focus once it is.
    if (sidePanelHeader != nullptr && sidePanel->isPanelShowing())
        sidePanelHeader->retryFilterFocus();

    // Subtracting the unsigned counters and reading the difference as signed keeps the deadline
    // test correct across counter wraparound, as long as a notice lasts less than about 24 days.
    if (noticeLabel->isVisible() && (juce::int32) (juce::Time::getMillisecondCounter() - noticeEnd) >= 0)
        hideNotice();

    // Files added in an earlier tick are reported once.
    if (fileList.consumeFileListChanged())
        ListenerArray::call (appListeners, [] (AppListener& l) { l.fileListChanged(); });

    // File operations, as many as the budget allows.
    drainFileOperations();
}

// Runs the same two drains as the timer, but without the job polling, the button recheck and the
// notice timing.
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
    // Each popped message overwrites the label, so only the last one remains visible.
    while (mainMessageQueue.pop (text))
        statusTextLabel->setText (text, juce::dontSendNotification);

    // Log lines are popped and discarded.
    while (logLineQueue.pop (text)) {}
}

void InterfaceUser::drainFileOperations()
{
    // The rest, when the budget ran out, at once in a turn of its own.
    fileList.applyPendingOperations (-1, drainBudgetMs);

    // Operations left over ask for another async pass, so the backlog clears without waiting for
    // the next 100 ms tick.
    if (fileList.getNumPendingOperations() > 0)
        triggerAsyncUpdate();
}

//==============================================================================
void InterfaceUser::logMessage (const juce::String& line)
{
    // When the push fails or leaves the queue full, an early drain is requested instead of waiting
    // for the timer.
    if (! logLineQueue.tryPush (line) || logLineQueue.isFull())
        triggerAsyncUpdate();
}

void InterfaceUser::setMainMessage (juce::String text)
{
    if (! mainMessageQueue.tryPush (text) || mainMessageQueue.isFull())
        triggerAsyncUpdate();
}

void InterfaceUser::showNotice (juce::String text)
{
    noticeLabel->setText (text, juce::dontSendNotification);
    // An empty text hides the label, and the deadline is moved forward either way.
    noticeLabel->setVisible (text.isNotEmpty());
    noticeLabel->toFront (false);
    noticeEnd = juce::Time::getMillisecondCounter() + noticeMilliseconds;
}

void InterfaceUser::hideNotice()
{
    noticeLabel->setVisible (false);
}

juce::String InterfaceUser::getShownNotice() const
{
    return noticeLabel->isVisible() ? noticeLabel->getText() : juce::String();
}

void InterfaceUser::setProgress (double percent)
{
    // Converts a percentage into the 0 to 1 fraction the progress bar shows; for example, 45
    // becomes 0.45.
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
    // A listener may take the path as a recipe import; only paths that no listener handles are
    // added to the list.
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

    // The -1 argument counts selected items at any depth; items that are not ValueTreeItem are
    // skipped.
    for (int i = 0; i < filesTreeView->getNumSelectedItems (-1); ++i)
        if (auto* item = dynamic_cast<ValueTreeItem*> (filesTreeView->getSelectedItem (i)))
            idpaths.add (item->getTree()[FileListKeys::idpath].toString());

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

    // Works as a toggle: when the number selected equals the number of files, the selection is
    // cleared instead.
    if (filesTreeView->getNumSelectedItems (-1) == fileList.getNumFiles())
    {
        filesTreeView->clearSelectedItems();
        return;
    }

    // The false argument adds each row to the current selection instead of replacing it.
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
    // A form that waits for its answer stays in front: leaving the settings (or any
    // other way back to the main view) returns to it, or the recipe would wait forever.
    if (mode == WindowMode::main && dialogComponent->isDialogShown())
        mode = WindowMode::dialog;

    if (mode == currentMode && ! force)
        return;

    currentMode = mode;
    const bool main = mode == WindowMode::main;
    const bool dialog = mode == WindowMode::dialog;
    const bool shown = main || dialog;
    const bool isRunningNow = running.load();
    // Idle means the main view with no job running; most controls below are enabled only in this
    // state.
    const bool idle = main && ! isRunningNow;

    startButton->setVisible (! isRunningNow);
    cancelButton->setVisible (isRunningNow);

    // The menu and progress bar are shown in the main and dialog modes, but enabled only in main.
    for (auto* c : std::initializer_list<juce::Component*> { menuButton.get(), progressBar.get() })
    {
        c->setVisible (shown);
        c->setEnabled (main);
    }

    filesTreeView->setVisible (main);
    nucleusFlavourTron->setVisible (main);

    dialogComponent->setVisible (dialog);
    if (dialog)
    {
        dialogComponent->toFront (true);
        dialogComponent->grabKeyboardFocus();
        noticeLabel->toFront (false);
    }

    // About and config appear only when the recipe offers onAbout or onConfig.
    aboutButton->setVisible (shown && hasOnAbout);
    configButton->setVisible (shown && hasOnConfig);

    for (auto* c : std::initializer_list<juce::Component*> { cookbookButton.get(), recipeNameLabel.get(), statusTextLabel.get() })
        c->setVisible (shown);

    // These first follow main, then the lines below narrow them to idle for recipes that offer the
    // function.
    aboutButton->setEnabled (main);
    configButton->setEnabled (main);

    // Without main, start keeps the disabled state setRecipeFunctions gave it. Cancel
    // stops a running job in the main view when the recipe has main, and whatever job
    // runs (main, onConfig, an installer) while a form shows: it is the way out of a
    // form whose buttons end nothing.
    if (hasMain)
        startButton->setEnabled (idle);

    cancelButton->setEnabled (isRunningNow && (dialog || (main && hasMain)));

    if (hasOnAbout)
        aboutButton->setEnabled (idle);
    if (hasOnConfig)
        configButton->setEnabled (idle);

    // While a job runs, the file list and the cookbook are locked against changes.
    filesTreeView->setEnabled (idle);
    cookbookButton->setEnabled (idle);
    // Lets the recipe list know whether a job is running.
    recipeList->setJobRunning (isRunningNow);

    settingsComponent->setVisible (mode == WindowMode::settings);
    settingsComponent->setEnabled (mode == WindowMode::settings);

    // The settings cover the window; the cookbook would lie over them.
    if (mode == WindowMode::settings && sidePanel->isPanelShowing())
        sidePanel->showOrHide (false);

    repaint();
}

void InterfaceUser::setRecipeInfo (juce::String chef, juce::String title, juce::String description, juce::String instructions)
{
    recipeChef = chef;
    recipeTitle = title;
    recipeDescription = description;

    nucleusFlavourTron->setInfo (chef, title, description, instructions);

    recipeNameLabel->setText (title, juce::dontSendNotification);
    // A new recipe clears the previous status message.
    statusTextLabel->setText ({}, juce::dontSendNotification);
    repaint();
}

void InterfaceUser::setRecipeFunctions (juce::String functions)
{
    // A substring test, with case: "domain" offers main, "Main" does not.
    hasMain = functions.contains ("main");
    hasOnConfig = functions.contains ("onConfig");
    hasOnAbout = functions.contains ("onAbout");

    // Sets the initial enablement from the offered functions, then the forced setMode re-applies
    // it for the current mode and running state.
    startButton->setEnabled (hasMain);
    cancelButton->setEnabled (hasMain);
    configButton->setEnabled (hasOnConfig);
    aboutButton->setEnabled (hasOnAbout);

    setMode (currentMode, true);
}

void InterfaceUser::updateColours()
{
    const auto palette = getPalette();
    // Palette entry 0 becomes the text colour of the labels, the header buttons and the file rows.
    const auto c = palette[0];

    nucleusFlavourTron->palette = palette;
    nucleusFlavourTron->repaint();
    settingsComponent->palette = palette;
    settingsComponent->repaint();
    filesTreeView->setColour (juce::Label::textColourId, c);
    filesTreeView->repaint();

    setTextColours (*statusTextLabel, c);
    setTextColours (*recipeNameLabel, c);

    for (auto* b : { menuButton.get(), aboutButton.get(), configButton.get(), cookbookButton.get() })
        setTextColours (*b, c);
}

void InterfaceUser::showDialog()
{
    // Laying out first makes dialogBounds use the dialog's current content size before the mode
    // shows it.
    resized();
    setMode (WindowMode::dialog, true);
}

void InterfaceUser::hideDialog()
{
    resized();
    // Returns to main; setMode keeps the dialog mode if a form is still shown.
    setMode (WindowMode::main, true);
}

void InterfaceUser::showCookbook()
{
    sidePanel->showOrHide (true);
    // Unlike the cookbook button, this always opens the panel.
    sidePanelHeader->focusFilter();
}

void InterfaceUser::hideCookbook()
{
    sidePanel->showOrHide (false);
}

void InterfaceUser::refreshSettings()
{
    settingsComponent->refreshPanel (true);
}

void InterfaceUser::setPermissionState (bool asking)
{
    settingsComponent->setPermissionState (asking);
}

void InterfaceUser::selectRecipeByFile (juce::String recipePath)
{
    // Forwards to every registered recipe-list listener; the same pattern is used by the next
    // three methods.
    ListenerArray::call (recipeListListeners, [&] (SidePanelListListener& l) { l.selectRecipeByFile (recipePath); });
}

void InterfaceUser::reselectCurrentRecipe()
{
    ListenerArray::call (recipeListListeners, [] (SidePanelListListener& l) { l.reselectCurrentRecipe(); });
}

void InterfaceUser::rebuildRecipeList (bool)
{
    ListenerArray::call (recipeListListeners, [] (SidePanelListListener& l) { l.rebuildList(); });
}

void InterfaceUser::getInstallerRecipes (juce::StringArray& paths, juce::StringArray& tools, juce::StringArray& titles)
{
    ListenerArray::call (recipeListListeners, [&] (SidePanelListListener& l) { l.getInstallerRecipes (paths, tools, titles); });
}

void InterfaceUser::queueAssetRequest (juce::String asset)
{
    // Only forwards the request to nucleusFlavourTron.
    nucleusFlavourTron->queueRequest (asset);
}

void InterfaceUser::setFileListEmpty (bool empty)
{
    // Shows or hides the hint drawn by nucleusFlavourTron.
    nucleusFlavourTron->showHint = empty;
    nucleusFlavourTron->repaint();
}

void InterfaceUser::showAbout()
{
    bool offline = false;
    // Stays false when no listener answers.
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.isOffline (offline); });
    showAboutBox (AboutText::title(), AboutText::message (AboutText::buildTime(), offline));
}

void InterfaceUser::showAboutBox (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message, {}, nullptr, nullptr);
}

void InterfaceUser::showTooltip (int x, int y, juce::String text)
{
    // Passes the position and text to every app listener; this window draws no tooltip itself.
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.showTooltip (x, y, text); });
}

//==============================================================================
InterfaceUser::TreeTool::TreeTool (const juce::String& name) : juce::TreeView (name)
{
    // Clicks on the view's empty area land on the viewport, not on the view.
    getViewport()->addMouseListener (this, true);
}

InterfaceUser::TreeTool::~TreeTool()
{
    // Removes the listener that the constructor added to the viewport.
    getViewport()->removeMouseListener (this);
}

void InterfaceUser::TreeTool::filesDropped (const juce::StringArray& files, int x, int y)
{
    // JUCE's tree asks the row under the drop and drops nothing, without a word, when
    // the row is not interested: a refusal is said here before that.
    if (refusesDrop != nullptr && refusesDrop())
    {
        // Clears the drag state the refused drag left on the view before returning.
        fileDragExit (files);
        return;
    }

    juce::TreeView::filesDropped (files, x, y);
}

void InterfaceUser::TreeTool::mouseDown (const juce::MouseEvent& e)
{
    // Rows and the scroll bars handle their own clicks.
    for (auto* c = e.eventComponent; c != nullptr && c != this; c = c->getParentComponent())
        if (dynamic_cast<ValueTreeItem::TreeItemComponent*> (c) != nullptr || dynamic_cast<juce::ScrollBar*> (c) != nullptr)
            return;

    // A right click on the empty area opens the file menu, while any other click there clears the
    // selection.
    if (e.mods.isRightButtonDown())
    {
        if (showFileMenu != nullptr)
            showFileMenu();
    }
    else
    {
        clearSelectedItems();
    }
}

void InterfaceUser::showFileMenu()
{
    // Opened without a target component, so the menu appears at the mouse.
    if (fileMenuSource != nullptr)
        fileMenuSource().showMenuAsync (juce::PopupMenu::Options());
}

void InterfaceUser::startDrag (const juce::var& description, juce::Component* source, const juce::Image& image)
{
    // A drag that starts while another is active is ignored.
    if (! isDragAndDropActive())
        startDragging (description, source, juce::ScaledImage (image));
}

void InterfaceUser::scrollFiles (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (filesTreeView == nullptr)
        return;

    const auto deltaY = wheel.isReversed ? wheel.deltaY : -wheel.deltaY;
    // Ten steps per unit of wheel delta, truncated toward zero: a deltaY of 0.3 moves 3 steps up,
    // and deltas under 0.1 move nothing.
    const auto steps = (int) (deltaY * 10.0f);
    filesTreeView->getViewport()->getVerticalScrollBar().moveScrollbarInSteps (steps);
}
