#pragma once

#include <functional>
#include <memory>
#include <vector>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include "tests/support/AppProcess.h"
#include "tests/support/OwnXServer.h"

/**
    Drives the real application as a user would: its own X server, its own
    HOME, a portable and offline copy of the built program, the mouse and the
    keyboard through xdotool, files dropped in from outside through XDND.

    Typical use (see tests/acceptance/):

        GuiRig::Options o;
        o.files = { "a.wav", "b.wav" };                       // made in workFolder(), passed on the command line
        o.recipes.push_back ({ "report.recipe", GuiRig::reportFilesRecipe() });   // signed, passed after the files
        GuiRig rig (o);
        ASSERT_TRUE (rig.start());                            // Xvfb, app, " ready", main window, UI map
        rig.shiftClick (rig.row (1));                         // rows of the file list by row number
        rig.click ("menuButton");                             // controls by componentID or name
        EXPECT_TRUE (rig.findText ("Recipe options").found());
        rig.key ("Escape");
        auto files = rig.runMainAndReadFiles();               // clicks start, reads the echoed getFiles()
        EXPECT_TRUE (rig.quit());                             // Ctrl+Q, exit status 0, "close session"

    Controls are found through the application's UI map (CUVANTREL_UI_MAP, app/UiMap.h):
    every showing component by componentID or name, and the rows of tree views
    by row number. Every call that needs a control or a window waits for it and
    fails the test (ADD_FAILURE) with the map's contents when it does not come,
    so a missing window is never silently passed over.

    Waits are for conditions, with generous time-outs (CI runs on a loaded
    machine), each stretched by CUVANTREL_TEST_TIME_SCALE (tests/support/TestTime.h). The rig sets DISPLAY in the test process to its own server while
    it lives, so child processes (xdotool, import) reach it; one rig at a time.
*/
class GuiRig
{
public:
    struct Options
    {
        int screenWidth = 1280, screenHeight = 800;
        juce::StringPairArray settings;          // settings.xml values, as an earlier session left them ("builtInSpices" gets the recipes' key added)
        juce::StringArray files;                 // names made (with a little content) in workFolder(), on the command line
        std::vector<std::pair<juce::String, juce::String>> recipes;   // file name, text: signed, on the command line after the files
        juce::StringPairArray environment;       // extra variables for the application
        bool offline = true;                     // false: the program's folder lacks "offline", so it may use the network
    };

    /** One element of the UI map (a component or a tree row). Empty when not found. */
    struct Control
    {
        juce::var entry;
        bool found() const                       { return entry.isObject(); }
        juce::Rectangle<int> bounds() const;     // screen coordinates
        juce::Point<int> centre() const          { return bounds().getCentre(); }
        juce::String text() const                { return entry["text"].toString(); }
        juce::String title() const               { return entry["title"].toString(); }   // a row's accessible name: file name and status
        bool enabled() const                     { return (bool) entry["enabled"]; }
        bool selected() const                    { return (bool) entry["selected"]; }
        bool underMouse() const                  { return (bool) entry["mouse"]; }
        int window() const                       { return (int) entry["window"]; }
    };

    explicit GuiRig (Options options);
    ~GuiRig();                                   // kills whatever still runs, removes the folders

    /** Starts the X server and the application, waits for " ready", the shown
        main window and the first UI map. Without a recipe on the command line the
        application opens the cookbook at start (with the keyboard focus in its
        filter): start then also waits until it has slid fully in, so a test
        begins from a settled window. False (with a failure added) when any fails. */
    bool start();

    //==============================================================================
    juce::File workFolder() const                { return work; }          // fixtures live here
    juce::File fixture (const juce::String& name) const { return work.getChildFile (name); }
    juce::File programFolder() const             { return program; }       // ".../portable-offline-.../"
    juce::File dataFolder() const                { return program.getChildFile ("cuvantrel.app_data"); }   // beside the program
    AppProcess& process()                        { return *app; }
    juce::String displayName() const             { return display; }

    //==============================================================================
    /** The UI map as the application last wrote it (an array, maybe empty). */
    juce::var map() const;

    /** Waits (up to timeoutMs) until the map has not changed for quietMs: the
        window has stopped moving things, and places read from it hold. */
    bool waitForStillMap (int quietMs = 300, int timeoutMs = 5000) const;

    /** The first showing component whose componentID or name is id, waiting for it.
        Adds a failure when it does not show within the time. */
    Control find (const juce::String& id, int timeoutMs = 20000) const;

    /** The same without waiting and without a failure. */
    Control lookUp (const juce::String& id) const;

    /** Row number row of the tree view with this id (or name), waiting for it. */
    Control row (int row, const juce::String& tree = "filesTreeView", int timeoutMs = 20000) const;

    /** Every row of the tree view, in row order. */
    juce::Array<Control> rows (const juce::String& tree = "filesTreeView") const;

    /** The row numbers selected now. */
    juce::Array<int> selectedRows (const juce::String& tree = "filesTreeView") const;

    /** The first showing component whose text is text (e.g. a popup menu item or an alert's button). */
    Control findText (const juce::String& text, int timeoutMs = 20000) const;

    /** Clicks what shows the text (waiting for it); false, with a failure, when nothing does. */
    bool clickText (const juce::String& text, int button = 1);

    /** Waits until no component with this id (or name) shows. */
    bool waitForGone (const juce::String& id, int timeoutMs = 20000) const;

    /** Top-level windows: their title (name) for each index in the map. */
    juce::StringArray windowTitles() const;

    /** Waits for a top-level window with this title; its X window id ("" and a failure when missing). */
    juce::String window (const juce::String& title, int timeoutMs = 20000) const;

    /** The main window's X window id. */
    juce::String mainWindow() const              { return mainWindowId; }

    /** Whether the cookbook side panel shows fully (slid in to the window's left edge). */
    bool isCookbookOpen() const;

    /** Whether no part of the cookbook side panel shows inside the window. */
    bool isCookbookClosed() const;

    /** The number of modal components now (a modal box blocks keys and clicks elsewhere). */
    int modalCount() const;

    /** The id (or name) of the component with the keyboard focus, empty when none. */
    juce::String focusedControl() const;

    /** Waits until the condition holds; false when time ran out. */
    static bool waitFor (const std::function<bool()>& condition, int timeoutMs = 20000, int pollMs = 50);

    /** Waits until no top-level window with this title shows. */
    bool waitForWindowGone (const juce::String& title, int timeoutMs = 20000) const;

    //==============================================================================
    // The mouse: screen coordinates, or the centre of a control / row.
    void moveTo (juce::Point<int> p);
    void click (juce::Point<int> p, int button = 1, const juce::String& modifiers = {});   // modifiers: "shift", "ctrl", "shift+ctrl"
    void click (const Control& c, int button = 1, const juce::String& modifiers = {});   // hover (below), then click
    bool click (const juce::String& id, int button = 1, const juce::String& modifiers = {});
    void rightClick (juce::Point<int> p)         { click (p, 3); }
    void shiftClick (juce::Point<int> p)         { click (p, 1, "shift"); }
    void ctrlClick (juce::Point<int> p)          { click (p, 1, "ctrl"); }
    void rightClick (const Control& c)           { click (c, 3); }
    void shiftClick (const Control& c)           { click (c, 1, "shift"); }
    void ctrlClick (const Control& c)            { click (c, 1, "ctrl"); }

    /** Moves the mouse onto a control (or row) and waits until the application
        sees it there: the component under the mouse in the map is the control or
        lies inside it. Follows the control when it moves meanwhile (a window
        still being placed), so a click lands where it was meant. */
    bool hover (const Control& c, int timeoutMs = 30000);
    bool isInPopupMenu (const Control& c) const;

    /** Moves the mouse to p and waits until the application sees it over the
        control with this id (or name), or over something inside it. */
    bool hoverAt (juce::Point<int> p, const juce::String& id, int timeoutMs = 30000);

    /** Presses the left button at from, moves to to in small steps with the button held, releases. */
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 12);

    /** Turns the wheel at p: positive notches scroll down, negative up. */
    void wheel (juce::Point<int> p, int notches);

    //==============================================================================
    /** Presses a key combination on the focused window, e.g. "ctrl+q", "Escape", "ctrl+alt+a". */
    void key (const juce::String& combination);

    /** Types text into the focused control. */
    void type (const juce::String& text);

    /** Gives the keyboard focus to a top-level X window (default: the main window). */
    void focus (const juce::String& windowId = {});

    //==============================================================================
    /** Drops files from outside onto the screen point p through a real XDND
        exchange (text/uri-list). True when the application accepted and finished it. */
    bool dropFiles (const juce::StringArray& paths, juce::Point<int> p);

    //==============================================================================
    /** Writes <build>/screenshots/acceptance-<name>.png of an X window (default:
        the whole screen) and returns it (invalid on failure). */
    juce::Image screenshot (const juce::String& name, const juce::String& windowId = "root");

    /** The screen as it is now, not written anywhere. */
    juce::Image grabScreen();

    //==============================================================================
    juce::String log() const                     { return app->log(); }

    /** Waits for the text in the log, after the first `from` characters. */
    bool waitForLog (const juce::String& text, int timeoutMs = 30000, int from = 0) const;

    /** How many lines of the log, after the first `from` characters, hold the text. */
    int countInLog (const juce::String& text, int from = 0) const;

    /** Launches the program once more with these arguments, from the work folder, as a
        script or a desktop entry would while the application runs: the launch hands
        them to it. Its exit status, or -1 (with a failure) when it did not end. */
    int launchAgain (const juce::StringArray& arguments, int timeoutMs = 60000);

    /** Starts a run (see clickStart), waits for "recipe finished" and for the start
        button to be enabled again (the window idle: commands disabled while busy work
        again); the log written meanwhile. */
    juce::String runMain (int timeoutMs = 60000);

    /** A recipe's text: a header with the title, a description, the entry functions
        ("main", "onConfig" ...) and the versions every test recipe states, then the script. */
    static juce::String recipeText (const juce::String& title, const juce::String& functions, const juce::String& script);

    /** A recipe whose main echoes "waiting for cancel" and runs until it is cancelled,
        then runs the script lines afterCancel. */
    static juce::String waitForCancelRecipe (const juce::String& title = "Wait for cancel", const juce::String& afterCancel = {});

    /** Starts a run (see clickStart), then waits until the log has the text (after what
        it held before) and the window shows the job running (its cancel button). False,
        with a failure, when not. The text waitForCancelRecipe echoes by default. */
    bool startRunUntil (const juce::String& echoed = "waiting for cancel", int timeoutMs = 30000);

    /** A recipe whose main echoes "files " + JSON.stringify(getFiles()). */
    static juce::String reportFilesRecipe();

    /** Runs main of reportFilesRecipe and parses what it echoed (an array; void on failure). */
    juce::var runMainAndReadFiles (int timeoutMs = 60000);

    /** The file names (without folder) of an array as getFiles gives it. */
    static juce::StringArray fileNames (const juce::var& files);

    //==============================================================================
    /** Quits as a user does: once no modal box is open, Ctrl+Q on the main window
        (again, reported on stderr, when it has not quit within 10 s); then checks
        it quit cleanly (below). */
    bool quit (int timeoutMs = 30000);

    /** Waits for the application to end by itself, then checks it quit cleanly:
        exit status 0 and "close session" in the log. */
    bool quitCleanly (int timeoutMs = 30000);

    /** Ends the application with SIGTERM and checks it quit cleanly. */
    bool stop (int timeoutMs = 30000);

    /** Presses the main window's close button: the rig's bare server has no window
        manager to draw it, so the rig sends what a window manager sends on that
        press (WM_DELETE_WINDOW); then checks the application quit cleanly. */
    bool pressCloseButton (int timeoutMs = 30000);

    /** Stops or continues the rig's X server. While it is stopped the application
        hangs in its next round trip to the server, as with a server that stalls. */
    void freezeServer (bool frozen);

    /** Runs a command to its end on the rig's display; its output. */
    static juce::String run (const juce::StringArray& command, int timeoutMs = 20000);

private:
    void fail (const juce::String& what) const;   // adds a failure with the map, the log and a screenshot
    bool startServer();
    void pressButton (int button, const juce::String& modifiers);   // where the mouse is, modifiers held ("shift+ctrl")

    /** Waits until start is enabled (a recipe selected) and clicks it, again (reported on
        stderr) when no run began within 10 s; the log's length before the first click,
        or -1, with a failure, when the button was not there or not enabled. */
    int clickStart();

    Options options;
    juce::File root, work, program, uiMapFile;
    std::unique_ptr<AppProcess> app;
    std::unique_ptr<OwnXServer> server;
    juce::String display, mainWindowId;

    struct Xlib;
    std::unique_ptr<Xlib> xlib;
};
