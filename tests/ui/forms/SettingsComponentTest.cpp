/*
 * Drives the real settings panel headlessly against a scripted application and scripted prompts,
 * and checks what it builds and how its rows act. The Panel subclass stops the refresh timer, so
 * each test calls tick() to run one timer callback by hand. Row actions only record refresh
 * requests through refreshPanel, and the panel is rebuilt on a later tick. The fixture fills the
 * stores before the first tick, so every test starts from the same rows. Clicks go through the
 * message queue and are pumped until done, so each check after click() sees the handler's finished
 * effect.
 */
#include <thread>
#include <gtest/gtest.h>

#include "core/platform/SystemOpener.h"
#include "ui/forms/SettingsComponent.h"
#include "tests/ui/forms/SettingsTestSupport.h"
#include "tests/support/MessagePump.h"

// The settings panel and its rows as real components, headless: the
// application on a temporary data folder, the questions answered from scripts,
// the timer's tick called by hand.
namespace
{
    // Exposes the timer callback so a test decides exactly when a pending rebuild happens.
    struct Panel : public SettingsComponent
    {
        // Stopped at once so that no real timer tick can rebuild the panel between a test's steps.
        Panel()         { stopTimer(); }
        void tick()     { timerCallback(); }
    };

    // Depth-first, pre-order search of the whole component tree; returns the first component of
    // dynamic type Row whose component name matches, or nullptr when none does.
    template <typename Row>
    Row* findRow (juce::Component& root, const juce::String& name)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* row = dynamic_cast<Row*> (child); row != nullptr && row->getName() == name)
                return row;
            // Recurses into every child, matched or not, because rows sit inside section and
            // viewport components several levels down.
            if (auto* row = findRow<Row> (*child, name))
                return row;
        }
        return nullptr;
    }

    // Expects the row's first child to be its button, which is how these rows are laid out.
    juce::Button& rowButton (SettingsButtonPropertyComponent& row)
    {
        return *dynamic_cast<juce::Button*> (row.getChildComponent (0));
    }

    // A triggered click arrives as a message: the button has acted when this returns.
    void click (juce::Button& button)
    {
        button.triggerClick();
        // Fails the test if the queue cannot be drained; being an ASSERT inside a void helper, it
        // only leaves this helper, and the calling test carries on.
        ASSERT_TRUE (MessagePump::drain());
    }

    // The order the panel is expected to list its sections in; openSections and the index lookups
    // below rely on it.
    const juce::StringArray sectionTitles { "Cuvantrel", "Tool installers", "Spices", "Folder access",
                                            "Whitelisted tools", "Global variables", "Advanced options" };

    // Each test gets a fresh application folder, a fresh prompt script and a panel with no
    // property panel yet, because nothing is built until the first tick.
    struct SettingsPanelTest : public ::testing::Test
    {
        SettingsTest::App app;
        SettingsTest::Prompts prompts;
        Panel panel;
        juce::File bin;

        SettingsPanelTest()
        {
            // The folder exists on disk so that its row shows the path; the folder-deletion check
            // later removes it.
            bin = app.folder.getChildFile ("bin");
            bin.createDirectory();
            app.setStoreValue ("allowed_folders", "bin", bin.getFullPathName());
            // The tool path does not exist, yet the "sox" key still marks the "sox" installer as
            // installed.
            app.setStoreValue ("allowed_apps", "sox", "/nowhere/sox");
            app.setStoreValue ("global_var", "a", "1");
            app.setStoreValue ("spices", "ana-pub", "KEY==");
            // Three lists matched up by index: path, tool name and row title for each installer.
            app.installerPaths = { "/r/sox.recipe", "/r/lame.recipe" };
            app.installerTools = { "sox", "lame" };
            app.installerTitles = { "Sox tools", "Lame" };

            // The panel reads every store and setting through its listeners, so the scripted app
            // sees and records each call.
            panel.appListeners.add (&app);
            panel.setPrompts (&prompts);
            panel.setSize (700, 900);
        }

        template <typename Row>
        Row* row (const juce::String& name)
        {
            // Gives nullptr before the first tick, because no property panel exists yet.
            return panel.getPropertyPanel() != nullptr ? findRow<Row> (*panel.getPropertyPanel(), name) : nullptr;
        }

        // Pairs each section name with isSectionOpen at the same index to list the open sections
        // by name.
        juce::StringArray openSections()
        {
            juce::StringArray open;
            auto names = panel.getPropertyPanel()->getSectionNames();
            for (int i = 0; i < names.size(); ++i)
                if (panel.getPropertyPanel()->isSectionOpen (i))
                    open.add (names[i]);
            return open;
        }
    };
}

// Uses a plain SettingsComponent, so its own timer runs; construction leaves one refresh pending
// and the first tick builds the panel even though it is never shown.
TEST (SettingsPanel, ANeverShownPanelIsBuiltByItsTimerAboutOneSecondAfterConstruction)
{
    SettingsTest::App app;
    app.setSetting ("debugModeOn", "1");

    SettingsComponent panel;
    panel.appListeners.add (&app);
    EXPECT_EQ (panel.getPendingRefreshes(), 1);
    EXPECT_EQ (panel.getPropertyPanel(), nullptr);
    EXPECT_FALSE (panel.isAskingForPermission());

    // Pumps messages until the timer has built the panel; MessagePump::until reports whether that
    // happened in time.
    EXPECT_TRUE (MessagePump::until ([&] { return panel.getPropertyPanel() != nullptr; }));
    ASSERT_NE (panel.getPropertyPanel(), nullptr);
    EXPECT_FALSE (panel.isShowing());
    EXPECT_EQ (panel.getPropertyPanel()->getName(), "Preferences");
    EXPECT_EQ (panel.getPropertyPanel()->getSectionNames(), sectionTitles);
    // debugModeOn "1" makes the built panel report that it is asking for permission.
    EXPECT_TRUE (panel.isAskingForPermission());
    EXPECT_EQ (panel.getPendingRefreshes(), 0);
}

// The fixture sets no debugModeOn, so the permission state stays off after the build.
TEST_F (SettingsPanelTest, TheFirstRebuildShowsTheRowsOfTheStoresWithOnlyTheFirstSectionOpen)
{
    panel.tick();
    ASSERT_NE (panel.getPropertyPanel(), nullptr);
    EXPECT_EQ (panel.getPropertyPanel()->getSectionNames(), sectionTitles);
    // Only "Cuvantrel" is open on the first build; the other six sections start closed.
    EXPECT_EQ (openSections(), juce::StringArray ("Cuvantrel"));
    EXPECT_EQ (panel.concertina.getNumPanels(), 1);
    EXPECT_FALSE (panel.isAskingForPermission());

    auto* sox = row<InstallerPropertyComponent> ("Sox tools");
    auto* lame = row<InstallerPropertyComponent> ("Lame");
    ASSERT_TRUE (sox != nullptr && lame != nullptr);
    EXPECT_EQ (sox->getPreferredHeight(), 36);
    // Sox has a key in allowed_apps, so install is off and uninstall and update are on; Lame has
    // none, so the reverse.
    EXPECT_FALSE (sox->installButton.isEnabled());
    EXPECT_TRUE (sox->uninstallButton.isEnabled() && sox->updateButton.isEnabled());
    EXPECT_TRUE (lame->installButton.isEnabled());
    EXPECT_FALSE (lame->uninstallButton.isEnabled() || lame->updateButton.isEnabled());

    auto* folder = row<FilenamePropertyComponent> ("bin");
    auto* tool = row<FilenamePropertyComponent> ("sox");
    ASSERT_TRUE (folder != nullptr && tool != nullptr);
    EXPECT_EQ (folder->filenameComponent.getCurrentFile(), bin);
    EXPECT_EQ (folder->storeName, "allowed_folders");
    EXPECT_TRUE (folder->selectsFolders);
    EXPECT_EQ (tool->storeName, "allowed_apps");
    EXPECT_FALSE (tool->selectsFolders);

    auto* spice = row<VarPropertyComponent> ("ana-pub");
    auto* variable = row<VarPropertyComponent> ("a");
    ASSERT_TRUE (spice != nullptr && variable != nullptr);
    EXPECT_EQ (spice->getText(), "KEY==");
    EXPECT_EQ (variable->getText(), "1");
    EXPECT_FALSE (dynamic_cast<juce::Label*> (spice->getChildComponent (0))->isEditableOnDoubleClick()) << "spices are read-only";
    EXPECT_TRUE (dynamic_cast<juce::Label*> (variable->getChildComponent (0))->isEditableOnDoubleClick());

    // Row layout: buttons from x = 200, "add new" buttons 70 wide, the others 250.
    auto* addFolder = row<SettingsButtonPropertyComponent> ("add new folder");
    auto* help = row<SettingsButtonPropertyComponent> ("show help");
    ASSERT_TRUE (addFolder != nullptr && help != nullptr);
    // Each row is given the same 700 by 36 bounds so that its resized layout can be compared with
    // fixed rectangles.
    for (auto* r : { (juce::Component*) addFolder, (juce::Component*) help, (juce::Component*) folder, (juce::Component*) variable })
        r->setBounds (0, 0, 700, 36);
    EXPECT_EQ (rowButton (*addFolder).getBounds(), juce::Rectangle<int> (200, 0, 70, 36));
    EXPECT_EQ (rowButton (*help).getBounds(), juce::Rectangle<int> (200, 0, 250, 36));
    EXPECT_EQ (rowButton (*help).getButtonText(), "open help in browser");
    // The filename chooser spans x 200 to 600, and the show and remove buttons take 50 pixels each
    // up to the 700 edge.
    EXPECT_EQ (folder->filenameComponent.getBounds(), juce::Rectangle<int> (200, 0, 400, 36));
    EXPECT_EQ (folder->showButton.getBounds(), juce::Rectangle<int> (600, 0, 50, 36));
    EXPECT_EQ (folder->removeButton.getBounds(), juce::Rectangle<int> (650, 0, 50, 36));
    // The variable's label ends at 650, leaving the last 50 pixels of the row.
    EXPECT_EQ (variable->getChildComponent (0)->getBounds(), juce::Rectangle<int> (200, 0, 450, 36));

    // A folder that goes away shows as empty after the next rebuild; its entry stays.
    bin.deleteRecursively();
    // The deleted folder shows only after a requested rebuild and a tick.
    panel.refreshPanel (true);
    panel.tick();
    EXPECT_EQ (row<FilenamePropertyComponent> ("bin")->filenameComponent.getCurrentFileText(), "");
    // Only the shown path goes empty; the stored path stays in allowed_folders.
    EXPECT_EQ (app.storeValue ("allowed_folders", "bin"), bin.getFullPathName());
}

TEST_F (SettingsPanelTest, LayoutPlacesTheConcertinaAndCentresTheCloseButtonBelowIt)
{
    // Each case is width, height, concertina bounds and close-button bounds; for 600 by 400, the
    // concertina is inset 10 at the sides and starts at y 30, leaving 580 by 300, and the 100-wide
    // close button is centred at x (600 − 100) / 2 = 250.
    const std::tuple<int, int, juce::Rectangle<int>, juce::Rectangle<int>> cases[] = {
        { 600, 400, { 10, 30, 580, 300 }, { 250, 350, 100, 30 } },
        { 100, 100, { 10, 30, 80, 0 }, { 0, 50, 100, 30 } },
        { 15, 40, { 10, 30, 0, 0 }, { -42, 20, 100, 30 } },
    };

    // At 15 wide the concertina's width stops at 0, and centring the 100-wide close button gives x
    // −42.
    for (auto& [w, h, concertina, close] : cases)
    {
        panel.setSize (w, h);
        EXPECT_EQ (panel.concertina.getBounds(), concertina) << w << "x" << h;
        EXPECT_EQ (panel.closeButton.getBounds(), close) << w << "x" << h;
    }

    EXPECT_EQ (panel.closeButton.getButtonText(), "close");
    click (panel.closeButton);
    // Closing is done by switching the application to mode 0.
    EXPECT_EQ (app.trace ({ "setMode" }), juce::StringArray ("setMode 0"));
}

// First tick builds the panel; clearing the trace afterwards means the getStore counts below cover
// only later rebuilds.
TEST_F (SettingsPanelTest, RequestsFromAnyThreadMergeIntoOneRebuildOnTheNextTick)
{
    panel.tick();
    app.clear();

    // Counted without loss from several threads at once.
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back ([this] { for (int i = 0; i < 20000; ++i) panel.refreshPanel (true); });
    for (auto& w : writers)
        w.join();
    EXPECT_EQ (panel.getPendingRefreshes(), 80000);

    juce::Component::SafePointer<juce::PropertyPanel> before = panel.getPropertyPanel();
    panel.tick();
    // The second tick finds nothing pending and builds nothing, so the spices store is read only
    // once.
    panel.tick();
    EXPECT_EQ (before, nullptr) << "rebuilt";
    EXPECT_EQ (app.count ("getStore", "spices"), 1) << "one rebuild";
    EXPECT_EQ (panel.getPendingRefreshes(), 0);

    // Three store writes within one period, one rebuild.
    for (auto* key : { "x", "y", "z" })
    {
        app.setStoreValue ("global_var", key, "v");
        panel.refreshPanel (true);
    }
    panel.tick();
    EXPECT_EQ (app.count ("getStore", "spices"), 2);
    EXPECT_NE (row<VarPropertyComponent> ("z"), nullptr);
}

// Closes the first section and opens two others, so the rebuild has to restore an open state that
// differs from its default.
TEST_F (SettingsPanelTest, OpenAndClosedSectionsStayAcrossARebuild)
{
    panel.tick();
    juce::Component::SafePointer<juce::PropertyPanel> properties = panel.getPropertyPanel();
    properties->setSectionOpen (0, false);                                       // Cuvantrel
    properties->setSectionOpen (sectionTitles.indexOf ("Global variables"), true);
    properties->setSectionOpen (sectionTitles.indexOf ("Spices"), true);

    // A short panel, scrolled down a little.
    panel.setSize (700, 300);
    properties->getViewport().setViewPosition (0, 60);
    ASSERT_EQ (properties->getViewport().getViewPositionY(), 60);

    prompts.names = { "added" };
    click (rowButton (*row<SettingsButtonPropertyComponent> ("add new global variable")));
    // The add handler only asks for a rebuild; the old property panel stays until the tick.
    EXPECT_EQ (panel.getPropertyPanel(), properties) << "nothing rebuilds at once";
    panel.tick();

    ASSERT_EQ (properties, nullptr) << "rebuilt";
    // The restored open sections are listed in panel order, not in the order they were opened.
    EXPECT_EQ (openSections(), juce::StringArray ({ "Spices", "Global variables" }));
    EXPECT_NE (row<VarPropertyComponent> ("added"), nullptr);
    EXPECT_EQ (panel.getPropertyPanel()->getViewport().getViewPositionY(), 60);
}

// The label commits its text on hideEditor, and the row writes it back under its own key.
TEST_F (SettingsPanelTest, EditingAGlobalVariableWritesTheNewTextUnderItsKey)
{
    panel.tick();
    auto* variable = row<VarPropertyComponent> ("a");
    ASSERT_NE (variable, nullptr);

    auto* label = dynamic_cast<juce::Label*> (variable->getChildComponent (0));
    label->showEditor();
    ASSERT_NE (label->getCurrentTextEditor(), nullptr);
    label->getCurrentTextEditor()->setText ("new text", false);
    // Passing false keeps the editor's text, so the label's change is committed and written to the
    // store.
    label->hideEditor (false);

    EXPECT_EQ (app.storeValue ("global_var", "a"), "new text");
    // Only the last setStoreValue in the trace is checked, because the fixture's own writes come
    // first.
    EXPECT_EQ (app.trace ({ "setStoreValue" }).joinIntoString ("\n").fromLastOccurrenceOf ("\n", false, false),
               "setStoreValue global_var a new text");
}

// Each confirmation is shown as "confirm title|question", and the installer's row title serves as
// the dialog title.
TEST_F (SettingsPanelTest, InstallerButtonsConfirmSendTheirCommandAndChangeStateWhateverTheAnswer)
{
    panel.tick();
    auto* lame = row<InstallerPropertyComponent> ("Lame");
    auto* sox = row<InstallerPropertyComponent> ("Sox tools");
    app.clear();

    // Declined: no recipe runs, yet the row's buttons still switch as though the tool were
    // installed.
    prompts.confirmations = { false };
    click (lame->installButton);
    EXPECT_EQ (prompts.shown, juce::StringArray ("confirm Lame|Install 'lame'?"));
    EXPECT_FALSE (app.ops().contains ("runRecipeFunction"));
    EXPECT_FALSE (lame->installButton.isEnabled());
    EXPECT_TRUE (lame->uninstallButton.isEnabled() && lame->updateButton.isEnabled());

    prompts.confirmations = { true };
    click (sox->updateButton);
    // Confirmed update: mode 0, then the row's recipe path, then the recipe's update function, in
    // that order.
    EXPECT_EQ (app.trace ({ "setMode", "setRecipe", "runRecipeFunction" }),
               juce::StringArray ({ "setMode 0", "setRecipe /r/sox.recipe", "runRecipeFunction cuvantrel_update" }));
    EXPECT_FALSE (sox->installButton.isEnabled());
    EXPECT_TRUE (sox->uninstallButton.isEnabled() && sox->updateButton.isEnabled());

    app.clear();
    prompts.confirmations = { true };
    click (sox->uninstallButton);
    EXPECT_EQ (app.trace ({ "runRecipeFunction" }), juce::StringArray ("runRecipeFunction cuvantrel_uninstall"));
    EXPECT_TRUE (sox->installButton.isEnabled());
    EXPECT_FALSE (sox->uninstallButton.isEnabled() || sox->updateButton.isEnabled());
    // Uninstalling leaves a refresh request so the stores are read again on the next tick.
    EXPECT_GT (panel.getPendingRefreshes(), 0);
}

// While a recipe runs (or waits to) an installer button asks nothing: the user is told
// at once why nothing happens, no installer is chosen or run, and the buttons stay.
TEST_F (SettingsPanelTest, WhileARecipeRunsInstallerButtonsSayWhyBeforeAskingAnything)
{
    panel.tick();
    auto* lame = row<InstallerPropertyComponent> ("Lame");
    auto* sox = row<InstallerPropertyComponent> ("Sox tools");
    // With the application busy, each installer button shows one info message in place of a
    // confirmation.
    app.busy = true;

    for (auto* button : { &lame->installButton, &sox->uninstallButton, &sox->updateButton })
    {
        SCOPED_TRACE (button->getName());
        app.clear();
        prompts.shown.clear();
        prompts.confirmations = { true };
        click (*button);
        // Prompts are shown as "message kind|title|text"; the confirmation scripted just above is
        // never used.
        EXPECT_EQ (prompts.shown, juce::StringArray ("message info|Tool installers|A recipe is running: install the tool when it ends."));
        EXPECT_FALSE (app.ops().contains ("setRecipe") || app.ops().contains ("runRecipeFunction")) << app.ops().joinIntoString (",");
    }
    // The buttons' enabled states are the same as on the first build.
    EXPECT_TRUE (lame->installButton.isEnabled());
    EXPECT_FALSE (sox->installButton.isEnabled());
    EXPECT_TRUE (sox->uninstallButton.isEnabled());

    // Idle again, the question comes first as before.
    app.busy = false;
    prompts.shown.clear();
    prompts.confirmations = { false };
    click (lame->installButton);
    EXPECT_EQ (prompts.shown, juce::StringArray ("confirm Lame|Install 'lame'?"));
}

// The first confirmation is declined and the second accepted, one for each remove click on the
// same row.
TEST_F (SettingsPanelTest, RemoveButtonsAskAndTheRowIsGoneAfterTheNextRebuild)
{
    panel.tick();
    prompts.confirmations = { false, true };
    click (row<VarPropertyComponent> ("a")->removeButton);
    EXPECT_EQ (app.storeValue ("global_var", "a"), "1");
    // A declined remove leaves the store alone and asks for no rebuild.
    EXPECT_EQ (panel.getPendingRefreshes(), 0);

    click (row<VarPropertyComponent> ("a")->removeButton);
    EXPECT_EQ (prompts.shown, juce::StringArray ({ "confirm cuvantrel.app|Remove 'a'?", "confirm cuvantrel.app|Remove 'a'?" }));
    // The entry is deleted from the store file itself, leaving an empty JSON object.
    EXPECT_TRUE (JsonStore::readRaw (app.folder, "global_var").getDynamicObject()->getProperties().isEmpty());
    EXPECT_EQ (panel.getPendingRefreshes(), 1);
    EXPECT_NE (row<VarPropertyComponent> ("a"), nullptr) << "until the next tick";
    panel.tick();
    EXPECT_EQ (row<VarPropertyComponent> ("a"), nullptr);

    prompts.confirmations = { true };
    // Accepted for the tool row: its key is gone, so storeValue gives the empty string.
    click (row<FilenamePropertyComponent> ("sox")->removeButton);
    EXPECT_EQ (app.storeValue ("allowed_apps", "sox"), "");
}

TEST_F (SettingsPanelTest, AFileRowStoresANewChoiceAtOnceAndShowsTheStoredPath)
{
    // Records each program with its arguments instead of starting anything; run reports through
    // start, so both paths end in the same list.
    struct RecordingOpener : public SystemOpener
    {
        juce::StringArray started;
        bool start (const juce::String& program, const juce::StringArray& args) override
        {
            started.add (program + " " + args.joinIntoString (" "));
            return true;
        }
        bool run (const juce::String& program, const juce::StringArray& args, int) override { return start (program, args); }
    } opener;
    // Installs the recorder as the shared opener for the rest of the test; it is reset to nullptr
    // at the end.
    SystemOpener::setInstance (&opener);

    panel.tick();
    auto* folder = row<FilenamePropertyComponent> ("bin");
    const auto other = app.folder.getChildFile ("other");
    other.createDirectory();

    // The browse button opens the row's chooser at the current folder.
    prompts.choices = { other };
    auto* browse = folder->filenameComponent.getBrowseButton();
    ASSERT_NE (browse, nullptr);
    click (*browse);
    // The chooser is shown as "folder title|start path", starting at the row's current folder.
    EXPECT_EQ (prompts.shown, juce::StringArray ("folder Choose a new directory|" + bin.getFullPathName()));
    EXPECT_EQ (app.storeValue ("allowed_folders", "bin"), other.getFullPathName());

    // Cancelled: nothing changes.
    click (*browse);
    EXPECT_EQ (app.storeValue ("allowed_folders", "bin"), other.getFullPathName());

    // show opens the stored folder, as an argument; a missing path does nothing.
    click (folder->showButton);
    // The stored folder is passed to xdg-open as one argument.
    EXPECT_EQ (opener.started, juce::StringArray ("xdg-open " + other.getFullPathName()));
    opener.started.clear();
    // The tool's stored path /nowhere/sox does not exist, so show does nothing here, as with the
    // missing folder next.
    click (row<FilenamePropertyComponent> ("sox")->showButton);
    app.setStoreValue ("allowed_folders", "bin", app.folder.getChildFile ("gone").getFullPathName());
    click (folder->showButton);
    EXPECT_TRUE (opener.started.isEmpty());

    SystemOpener::setInstance (nullptr);
}

// Requests made while a row's handler has its dialog open must survive the tick and be acted on
// only after the handler returns.
TEST_F (SettingsPanelTest, ARebuildRequestedWhileAHandlerRunsWaitsUntilItEnds)
{
    panel.tick();

    // The timer fires while each handler sits in its question; a store change asks for a rebuild then.
    juce::Array<juce::PropertyPanel*> seenWhileOpen;
    // Runs while each dialog is open: a store change, a refresh request, and a tick that must
    // leave the property panel alone.
    prompts.whileOpen = [&]
    {
        app.setStoreValue ("global_var", "during", "x");
        panel.refreshPanel (true);
        // This tick comes during the handler, so it must not delete the row whose handler is
        // running.
        panel.tick();
        seenWhileOpen.add (panel.getPropertyPanel());
    };

    // A button row with its prompt, an installer row with its confirmation, a file row with its chooser.
    juce::Component::SafePointer<juce::Component> clicked = row<SettingsButtonPropertyComponent> ("add new global variable");
    juce::Component::SafePointer<juce::PropertyPanel> properties = panel.getPropertyPanel();
    prompts.names = { "fresh" };
    click (rowButton (*dynamic_cast<SettingsButtonPropertyComponent*> (clicked.getComponent())));
    // The same property panel was in place while the dialog was open.
    EXPECT_EQ (seenWhileOpen.getLast(), properties);
    EXPECT_NE (clicked, nullptr);
    // The skipped tick kept the request instead of dropping it.
    EXPECT_GT (panel.getPendingRefreshes(), 0) << "the request is kept";

    panel.tick();
    EXPECT_EQ (properties, nullptr);
    EXPECT_EQ (clicked, nullptr) << "gone with the rebuild after the handler";
    EXPECT_NE (row<VarPropertyComponent> ("fresh"), nullptr);

    properties = panel.getPropertyPanel();
    auto* sox = row<InstallerPropertyComponent> ("Sox tools");
    prompts.confirmations = { true };
    click (sox->updateButton);
    EXPECT_EQ (seenWhileOpen.getLast(), properties);
    // The installer row stayed alive through its confirmation and switched its own buttons after
    // it.
    EXPECT_FALSE (sox->installButton.isEnabled()) << "the row finished its handler";

    panel.tick();
    properties = panel.getPropertyPanel();
    auto* folder = row<FilenamePropertyComponent> ("bin");
    prompts.choices = { app.folder };
    click (*folder->filenameComponent.getBrowseButton());
    EXPECT_EQ (seenWhileOpen.getLast(), properties);
    EXPECT_EQ (app.storeValue ("allowed_folders", "bin"), app.folder.getFullPathName());
    // One hook call for each of the three handlers.
    EXPECT_EQ (seenWhileOpen.size(), 3);

    panel.tick();
    EXPECT_EQ (properties, nullptr);
}

// The permission row's button text follows setPermissionState, while clicking it only asks the
// application to toggle debug mode.
TEST_F (SettingsPanelTest, ThePermissionRowFollowsSetPermissionStateAndItsButtonTogglesDebugMode)
{
    panel.setPermissionState (true);             // no row yet: nothing to change
    EXPECT_FALSE (panel.isAskingForPermission());

    panel.tick();
    auto* permission = row<SettingsButtonPropertyComponent> ("toggle system control");
    ASSERT_NE (permission, nullptr);
    EXPECT_EQ (rowButton (*permission).getButtonText(), "not asking for permission");

    // Each call rewrites the existing button's text without a rebuild.
    panel.setPermissionState (true);
    EXPECT_EQ (rowButton (*permission).getButtonText(), "asking for permission");
    panel.setPermissionState (false);
    EXPECT_EQ (rowButton (*permission).getButtonText(), "not asking for permission");

    app.clear();
    click (rowButton (*permission));
    click (rowButton (*row<SettingsButtonPropertyComponent> ("clean cuvantrel")));
    // The two button clicks reach the application as exactly these two calls, in click order.
    EXPECT_EQ (app.ops(), juce::StringArray ({ "toggleDebugMode", "clearItemCache" }));
}
