/*
 * Drives the real application on a private X server for acceptance tests. start brings up the
 * server and an Xlib connection, then launches an AppProcess copied into a folder whose path has
 * "portable", and waits for " ready" in its log, its main window and its files tree. The
 * application writes a UI map to the JSON file named by CUVANTREL_UI_MAP: lookups, waits and hover
 * checks reread that file, input goes through xdotool, and file drops go through an XDND exchange
 * on the rig's own connection. Most waits poll until a stretched deadline and then call fail,
 * which adds a screenshot, the pointer, a UI map dump and the log to the test failure.
 */
#include "tests/support/GuiRig.h"
#include "tests/support/TestTime.h"
#include "tests/support/XWindowTools.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestSigner.h"

extern char** environ;

#ifndef CUVANTREL_BINARY_DIR
 // Screenshots go to a "screenshots" folder under this path, by default the current folder.
 #define CUVANTREL_BINARY_DIR "."
#endif

//==============================================================================
// The rig's own connection to its server: the source window of XDND drops.
struct GuiRig::Xlib
{
    ::Display* display = nullptr;

    explicit Xlib (const juce::String& name)
    {
        // XOpenDisplay gives null when it cannot connect, and startServer checks for that.
        display = XOpenDisplay (name.toRawUTF8());
    }

    ~Xlib()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // With only_if_exists False the atom is created if the server lacks it, so the result is never
    // None.
    Atom atom (const char* name) const    { return XInternAtom (display, name, False); }

    // The XdndAware window at a root point (JUCE marks its top-level windows), with its version.
    ::Window dropTargetAt (juce::Point<int> p, long& version) const
    {
        ::Window parent = DefaultRootWindow (display), child = 0;
        int x = 0, y = 0;
        const auto aware = atom ("XdndAware");

        // Starting from the root, each round finds the child under the point within the current
        // window and stops at the first one carrying XdndAware. The search gives up after 8
        // levels.
        for (int depth = 0; depth < 8; ++depth)
        {
            // A child of 0 means no window lies under the point at this level.
            if (! XTranslateCoordinates (display, DefaultRootWindow (display), parent, p.x, p.y, &x, &y, &child) || child == 0)
                return 0;

            Atom type = 0;
            int format = 0;
            unsigned long count = 0, left = 0;
            unsigned char* data = nullptr;
            // XdndAware holds one atom-sized value, the XDND version the window speaks.
            if (XGetWindowProperty (display, child, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &left, &data) == Success
                && data != nullptr && count == 1)
            {
                version = (long) *reinterpret_cast<Atom*> (data);
                XFree (data);
                return child;
            }
            // Property data of windows without the mark is freed too, before descending.
            if (data != nullptr)
                XFree (data);
            parent = child;
        }
        return 0;
    }

    // The event is an XDND-style 32-bit client message with five longs. NoEventMask delivers it to
    // the client that created the target window.
    void send (::Window target, Atom type, long l0, long l1, long l2, long l3, long l4) const
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.display = display;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = l0;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent (display, target, False, NoEventMask, &e);
        XFlush (display);
    }

    // What the target said so far during one drag.
    struct Exchange
    {
        int statuses = 0, served = 0;
        bool accepted = false, finished = false;
    };

    // Serves the drag's data to whoever asks and counts the target's answers
    // until done holds; false on time-out.
    bool pump (::Window source, const juce::String& uriList, Exchange& x,
               const std::function<bool (const Exchange&)>& done, int timeoutMs) const
    {
        // Each round drains every queued event before testing done, then sleeps 5 ms.
        const auto selection = atom ("XdndSelection"), status = atom ("XdndStatus"), finished = atom ("XdndFinished");
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (timeoutMs);

        for (;;)
        {
            while (XPending (display) > 0)
            {
                XEvent e;
                XNextEvent (display, &e);

                // Each data request for XdndSelection gets the whole URI list in the requested
                // target, as 8-bit data. A requestor that names no property gets the data in the
                // target's name.
                if (e.type == SelectionRequest && e.xselectionrequest.selection == selection)
                {
                    const auto& r = e.xselectionrequest;
                    XEvent reply {};
                    reply.xselection.type = SelectionNotify;
                    reply.xselection.display = display;
                    reply.xselection.requestor = r.requestor;
                    reply.xselection.selection = r.selection;
                    reply.xselection.target = r.target;
                    reply.xselection.time = r.time;
                    reply.xselection.property = r.property != None ? r.property : r.target;
                    XChangeProperty (display, r.requestor, reply.xselection.property, r.target, 8, PropModeReplace,
                                     reinterpret_cast<const unsigned char*> (uriList.toRawUTF8()),
                                     (int) uriList.getNumBytesAsUTF8());
                    XSendEvent (display, r.requestor, False, NoEventMask, &reply);
                    XFlush (display);
                    ++x.served;
                }
                else if (e.type == ClientMessage && e.xclient.window == source && e.xclient.message_type == status)
                {
                    ++x.statuses;
                    // Bit 0 of the second long of XdndStatus is the accept flag, and the latest
                    // status decides accepted.
                    x.accepted = (e.xclient.data.l[1] & 1) != 0;
                }
                else if (e.type == ClientMessage && e.xclient.window == source && e.xclient.message_type == finished)
                {
                    x.finished = true;
                }
            }

            if (done (x))
                return true;
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            juce::Thread::sleep (5);
        }
    }
};

//==============================================================================
namespace
{
    // Each regular-expression metacharacter is escaped, so xdotool matches a title literally, e.g.
    // "cuvantrel.app" becomes "cuvantrel\.app".
    juce::String regexEscaped (const juce::String& text)
    {
        juce::String out;
        for (auto c : text)
        {
            if (juce::String ("\\^$.|?*+()[]{}").containsChar (c))
                out << '\\';
            out << c;
        }
        return out;
    }

    juce::String mapDump (const juce::var& map)
    {
        juce::String out;
        if (auto* items = map.getArray())
            for (auto& e : *items)
            {
                // The entry with "state" holds application-wide facts (modal count, focused
                // control) rather than a control.
                if (e.hasProperty ("state"))
                {
                    out << "  (application: " << e["modal"].toString() << " modal, focus \"" << e["focus"].toString() << "\")\n";
                    continue;
                }
                // Tree rows print as tree#row and other controls as id (class), followed by text,
                // position, size and flags.
                out << "  " << (e.hasProperty ("tree") ? "row " + e["tree"].toString() + "#" + e["row"].toString()
                                                          : e["id"].toString() + " (" + e["class"].toString() + ")")
                    << " \"" << e["text"].toString() << "\" " << e["x"].toString() << "," << e["y"].toString()
                    << " " << e["w"].toString() << "x" << e["h"].toString()
                    << ((bool) e["mouse"] ? " [mouse]" : "") << ((bool) e["selected"] ? " [selected]" : "")
                    << ((bool) e["focused"] ? " [focus]" : "") << "\n";
            }
        return out.isEmpty() ? juce::String ("  (the UI map is empty)\n") : out;
    }
}

juce::Rectangle<int> GuiRig::Control::bounds() const
{
    // Missing fields convert to 0.
    return { (int) entry["x"], (int) entry["y"], (int) entry["w"], (int) entry["h"] };
}

//==============================================================================
GuiRig::GuiRig (Options o) : options (std::move (o))
{
    // The program's folder has "portable" (its data folder beside it) and
    // "offline" (no network) in its path.
    root = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("cuvantrel-rig-" + juce::Uuid().toString().substring (0, 12));
    // Every path lives under a folder unique to this rig, from the first 12 characters of a Uuid,
    // so rigs do not share files.
    work = root.getChildFile ("files");
    // "portable" in the path keeps the application's data beside the copied program (see
    // AppProcess::dataFolder), and the offline name holds both words.
    program = root.getChildFile (options.offline ? "portable-offline" : "portable");
    uiMapFile = root.getChildFile ("ui-map.json");
    work.createDirectory();
    program.createDirectory();
}

GuiRig::~GuiRig()
{
    // The application goes first, so its destructor kills and reaps it while its display still
    // exists. The X connection closes before the server stops.
    app.reset();
    xlib.reset();
    server.reset();
    root.deleteRecursively();
}

void GuiRig::fail (const juce::String& what) const
{
    // The screen as it was, for the reader of the failure.
    juce::String shot;
    // A screenshot is only possible once a server runs.
    if (display.isNotEmpty())
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto folder = juce::File (CUVANTREL_BINARY_DIR).getChildFile ("screenshots");
        folder.createDirectory();
        // getNonexistentChildFile adds a suffix when the name is taken, so repeated failures of
        // one test keep every picture.
        const auto file = folder.getNonexistentChildFile ("acceptance-failure-" + juce::String (test != nullptr ? test->name() : "rig"), ".png", false);
        run ({ "import", "-window", "root", file.getFullPathName() }, 30000);
        shot = "\nscreen: " + file.getFullPathName();
    }

    // Where the X server has the pointer, against where the application saw it.
    const auto pointer = display.isNotEmpty() ? run ({ "xdotool", "getmouselocation" }).trim() : juce::String();
    // ADD_FAILURE records the failure without ending the test, so callers return on their own.
    ADD_FAILURE() << what << shot << "\npointer: " << pointer << "\nUI map:\n" << mapDump (map()) << "log:\n" << (app != nullptr ? app->log() : juce::String());
}

bool GuiRig::startServer()
{
    server = std::make_unique<OwnXServer>();
    if (! server->start (options.screenWidth, options.screenHeight))
    {
        ADD_FAILURE() << "Xvfb did not start (is the xvfb package installed?)\n" << server->serverLog();
        return false;
    }
    // display stays empty until the server has started, and fail checks it before taking a
    // screenshot or asking for the pointer.
    display = server->displayName();

    xlib = std::make_unique<Xlib> (display);
    if (xlib->display == nullptr)
    {
        ADD_FAILURE() << "cannot connect to " << display;
        return false;
    }
    return true;
}

void GuiRig::freezeServer (bool frozen)
{
    if (server != nullptr)
        server->freeze (frozen);
}

bool GuiRig::start()
{
    if (! startServer())
        return false;

    AppProcess::Options o;
    // The binary is placed in the "portable" folder, so the data folder of this run lies inside
    // the rig's folder.
    o.copyBinaryTo = program;
    o.environment = options.environment;
    // map() reads this file, so the application must be told its path at launch.
    o.environment.set ("CUVANTREL_UI_MAP", uiMapFile.getFullPathName());
    o.workingFolder = work;

    // Each named file is created under work with the text "fixture <name>" and passed as an
    // argument. A name may contain subfolders.
    for (auto& name : options.files)
    {
        const auto file = work.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("fixture " + name);
        o.arguments.add (file.getFullPathName());
    }

    auto settings = options.settings;
    if (! options.recipes.empty())
    {
        // Recipes are signed with a throw-away key the application is told to trust,
        // besides any built-in keys the options keep (the package's, for one).
        TestSigner maker;
        // Existing built-in keys are kept and the maker's is appended, e.g. "k1" becomes "k1,"
        // followed by the maker's key.
        const auto kept = settings["builtInSpices"];
        settings.set ("builtInSpices", kept.isNotEmpty() ? kept + "," + maker.spice : maker.spice);
        for (auto& [name, text] : options.recipes)
        {
            // Line endings become CRLF before signing. CRLF is first turned into LF so it does not
            // double, e.g. "a\r\nb\n" becomes "a\r\nb\r\n".
            const auto signedText = maker.sign (text.replace ("\r\n", "\n").replace ("\n", "\r\n"), "cuvantrel");
            // A signed text without a "flavour" field is taken as a failed signing.
            if (! signedText.contains ("\"flavour\""))
            {
                ADD_FAILURE() << "cannot sign " << name;
                return false;
            }
            const auto file = work.getChildFile (name);
            file.replaceWithData (signedText.toRawUTF8(), signedText.getNumBytesAsUTF8());
            o.arguments.add (file.getFullPathName());
        }
    }

    app = std::make_unique<AppProcess> (o);
    // Settings are written before start, so the application finds them at launch.
    if (settings.size() > 0)
        app->writeSettings (settings);

    if (! app->start())
    {
        ADD_FAILURE() << "cannot start " << app->binary().getFullPathName();
        return false;
    }

    // A program that ends early fails at once rather than after the time-out.
    bool ended = false;
    // waitForExit(0) only asks whether the process has ended. The condition also stops on an ended
    // process, so the trailing "|| ended" turns that stop into a failure.
    if (! waitFor ([&] { ended = app->waitForExit (0); return ended || app->log().contains (" ready"); }, 60000, 100) || ended)
    {
        fail (ended ? "the application ended with status " + juce::String (app->exitStatus()) + " before it was ready"
                    : juce::String ("the application did not report ready"));
        return false;
    }

    // The application's main window is found by its exact title "cuvantrel.app", and focus() uses
    // the id kept here.
    mainWindowId = window ("cuvantrel.app", 30000);
    if (mainWindowId.isEmpty())
        return false;

    // The files tree in the UI map shows that the application has written its map.
    if (! find ("filesTreeView", 30000).found())
        return false;

    // When recipes were passed, the cookbook is not expected to open at start.
    if (options.recipes.empty() && ! waitFor ([this] { return isCookbookOpen(); }, 30000))
    {
        fail ("the cookbook did not open at start");
        return false;
    }

    // The main window gets the focus, so the test's first keys reach it.
    focus();
    return true;
}

//==============================================================================
juce::String GuiRig::run (const juce::StringArray& command, int timeoutMs)
{
    return AppProcess::output (command, timeoutMs);
}

bool GuiRig::waitFor (const std::function<bool()>& condition, int timeoutMs, int pollMs)
{
    // The condition is tested at least once before the deadline is checked, so a zero time-out
    // still asks once.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (timeoutMs);
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (pollMs);
    }
}

juce::var GuiRig::map() const
{
    const auto parsed = juce::JSON::parse (uiMapFile.loadFileAsString());
    // A missing or unparsable map gives an empty array, so callers may always take getArray().
    return parsed.isArray() ? parsed : juce::var (juce::Array<juce::var>());
}

bool GuiRig::waitForStillMap (int quietMs, int timeoutMs) const
{
    // The application rewrites the map at most every 100 ms while anything changes.
    auto last = uiMapFile.loadFileAsString();
    // Any change of the file's text restarts the quiet period. With quietMs 300 and polls every 50
    // ms, at least about six unchanged reads are needed.
    auto stillSince = juce::Time::getMillisecondCounter();
    return waitFor ([&]
    {
        auto now = uiMapFile.loadFileAsString();
        if (now != last)
        {
            last = std::move (now);
            stillSince = juce::Time::getMillisecondCounter();
            return false;
        }
        return juce::Time::getMillisecondCounter() - stillSince >= (juce::uint32) quietMs;
    }, timeoutMs, 50);
}

GuiRig::Control GuiRig::lookUp (const juce::String& id) const
{
    const auto m = map();
    // Tree rows are skipped, and a control matches by its id or its name.
    for (auto& e : *m.getArray())
        if (! e.hasProperty ("tree") && (e["id"].toString() == id || e["name"].toString() == id))
            return { e };
    return {};
}

GuiRig::Control GuiRig::find (const juce::String& id, int timeoutMs) const
{
    Control c;
    // On time-out the failure is recorded and an empty Control is returned, so callers test
    // found().
    if (! waitFor ([&] { c = lookUp (id); return c.found(); }, timeoutMs))
        fail ("no control \"" + id + "\" shows");
    return c;
}

juce::Array<GuiRig::Control> GuiRig::rows (const juce::String& tree) const
{
    juce::Array<Control> out;
    const auto m = map();
    for (auto& e : *m.getArray())
        if (e["tree"].toString() == tree)
            out.add ({ e });
    // Rows are ordered by their row number, not by their order in the map.
    std::sort (out.begin(), out.end(), [] (const Control& a, const Control& b) { return (int) a.entry["row"] < (int) b.entry["row"]; });
    return out;
}

GuiRig::Control GuiRig::row (int number, const juce::String& tree, int timeoutMs) const
{
    Control c;
    // rows() rereads the map on each poll, so a row that appears later is still found.
    const bool shown = waitFor ([&]
    {
        for (auto& r : rows (tree))
            if ((int) r.entry["row"] == number)
            {
                c = r;
                return true;
            }
        return false;
    }, timeoutMs);

    if (! shown)
        fail ("no row " + juce::String (number) + " in " + tree);
    return c;
}

juce::Array<int> GuiRig::selectedRows (const juce::String& tree) const
{
    juce::Array<int> out;
    for (auto& r : rows (tree))
        if (r.selected())
            out.add ((int) r.entry["row"]);
    return out;
}

GuiRig::Control GuiRig::findText (const juce::String& text, int timeoutMs) const
{
    Control c;
    const bool shown = waitFor ([&]
    {
        const auto m = map();
        // The first entry whose text matches exactly wins, whether it is a control or a tree row.
        for (auto& e : *m.getArray())
            if (e["text"].toString() == text)
            {
                c = { e };
                return true;
            }
        return false;
    }, timeoutMs);

    if (! shown)
        fail ("nothing shows the text \"" + text + "\"");
    return c;
}

bool GuiRig::clickText (const juce::String& text, int button)
{
    const auto c = findText (text);
    if (! c.found())
        return false;
    click (c, button);
    return true;
}

bool GuiRig::waitForGone (const juce::String& id, int timeoutMs) const
{
    return waitFor ([&] { return ! lookUp (id).found(); }, timeoutMs);
}

juce::StringArray GuiRig::windowTitles() const
{
    juce::StringArray titles;
    const auto m = map();
    // Entries marked "top" are windows, and their name is the title.
    for (auto& e : *m.getArray())
        if ((bool) e["top"])
            titles.add (e["name"].toString());
    return titles;
}

juce::String GuiRig::window (const juce::String& title, int timeoutMs) const
{
    juce::String id;
    const bool shown = waitFor ([&]
    {
        // Each line must be all digits and viewable by xwininfo, so text that is not an id, or a
        // window not yet mapped, is skipped.
        const auto ids = juce::StringArray::fromLines (run ({ "xdotool", "search", "--onlyvisible", "--name",
                                                              "^" + regexEscaped (title) + "$" }).trim());
        for (auto& line : ids)
        {
            const auto candidate = line.trim();
            if (candidate.isNotEmpty() && candidate.containsOnly ("0123456789")
                 && run ({ "xwininfo", "-id", candidate }).contains ("IsViewable"))
            {
                id = candidate;
                return true;
            }
        }
        return false;
    }, timeoutMs, 100);

    if (! shown)
        fail ("no window titled \"" + title + "\" shows");
    return id;
}

int GuiRig::modalCount() const
{
    const auto m = map();
    // Only a first entry carrying "state" gives the count. An empty map or one without it counts
    // 0.
    return m.size() > 0 && (bool) m[0]["state"] ? (int) m[0]["modal"] : 0;
}

juce::String GuiRig::focusedControl() const
{
    const auto m = map();
    return m.size() > 0 && (bool) m[0]["state"] ? m[0]["focus"].toString() : juce::String();
}

bool GuiRig::isCookbookOpen() const
{
    const auto window = lookUp ("cuvantrel.app"), panel = lookUp ("sidepanel");
    // The cookbook counts as open when the side panel's left edge meets the window's and the panel
    // is wider than 100 pixels.
    return window.found() && panel.found() && panel.bounds().getX() == window.bounds().getX()
        && panel.bounds().getWidth() > 100;
}

bool GuiRig::isCookbookClosed() const
{
    const auto window = lookUp ("cuvantrel.app"), panel = lookUp ("sidepanel");
    // The cookbook counts as closed when the panel is absent or lies wholly left of the window's
    // left edge.
    return window.found() && (! panel.found() || panel.bounds().getRight() <= window.bounds().getX());
}

bool GuiRig::waitForWindowGone (const juce::String& title, int timeoutMs) const
{
    return waitFor ([&] { return ! windowTitles().contains (title); }, timeoutMs);
}

//==============================================================================
void GuiRig::moveTo (juce::Point<int> p)
{
    // The move is a request among other clients' on a busy server: the next
    // action waits until the server has the pointer there (a pointer left
    // behind made a click land on the control it had pressed before).
    const auto there = "x:" + juce::String (p.x) + " y:" + juce::String (p.y) + " ";
    // The text compared is getmouselocation's prefix with a trailing space, so "x:100 y:20 " does
    // not match a target of y:200.
    juce::String at;
    int moves = 0;
    waitFor ([&]
    {
        // mousemove is sent on looks 1, 6, 11 and so on, and the pointer is read every 100 ms for
        // up to 10 s.
        if (moves++ % 5 == 0)
            run ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y) });
        at = run ({ "xdotool", "getmouselocation" });
        return at.startsWith (there);
    }, 10000, 100);

    // A pointer that needed more than one look is reported on stderr, so slow servers show in the
    // test output.
    if (moves > 1)
        std::cerr << "rig: the pointer reached " << p.toString() << " after " << moves << " looks (last: " << at.trim() << ")\n";
}

void GuiRig::pressButton (int button, const juce::String& modifiers)
{
    // "ctrl+shift" gives two keys, held down around the click and released after it in the same
    // order.
    const auto keys = juce::StringArray::fromTokens (modifiers, "+", {});
    for (auto& k : keys)
        run ({ "xdotool", "keydown", k });
    run ({ "xdotool", "click", juce::String (button) });
    for (auto& k : keys)
        run ({ "xdotool", "keyup", k });
}

void GuiRig::click (juce::Point<int> p, int button, const juce::String& modifiers)
{
    moveTo (p);
    pressButton (button, modifiers);
}

bool GuiRig::hover (const Control& target, int timeoutMs)
{
    // Rows are the same thing by tree and row, and controls by id, class, text and window, so a
    // control that moved is still recognised.
    auto sameThing = [&target] (const juce::var& e)
    {
        if (target.entry.hasProperty ("tree"))
            return e["tree"] == target.entry["tree"] && e["row"] == target.entry["row"];
        return ! e.hasProperty ("tree") && e["id"] == target.entry["id"] && e["class"] == target.entry["class"]
            && e["text"] == target.entry["text"] && e["window"] == target.entry["window"];
    };

    juce::Rectangle<int> movedTo;
    int looks = 0;
    const bool seen = waitFor ([&]
    {
        const auto m = map();
        Control now, underMouse;
        for (auto& e : *m.getArray())
        {
            if (! now.found() && sameThing (e))
                now = { e };
            if (! e.hasProperty ("tree") && (bool) e["mouse"])
                underMouse = { e };
        }
        if (! now.found())
            return false;
        // On the first look and after each move of the target, the pointer goes to its new centre
        // and the map is read again.
        if (now.bounds() != movedTo)
        {
            movedTo = now.bounds();
            moveTo (movedTo.getCentre());
            return false;
        }

        // A window that appeared under a still pointer may not know where the
        // pointer is: every few looks a small move tells it again.
        if (++looks % 6 == 0)
        {
            // The one-pixel move and the move back repeat every sixth look.
            moveTo (movedTo.getCentre() + juce::Point<int> (1, 1));
            moveTo (movedTo.getCentre());
        }
        // A tree row carries its own mouse flag.
        if (target.entry.hasProperty ("tree"))
            return now.underMouse();
        // For a control, the last entry marked with the mouse must lie in its window and within
        // its bounds, so a child under the pointer counts.
        return underMouse.found() && underMouse.window() == now.window() && now.bounds().contains (underMouse.bounds());
    }, timeoutMs);

    if (! seen)
        fail ("the application does not see the mouse over " + (target.entry.hasProperty ("tree")
                  ? "row " + target.entry["row"].toString()
                  : "\"" + target.entry["id"].toString() + "\" \"" + target.text() + "\""));
    return seen;
}

bool GuiRig::hoverAt (juce::Point<int> p, const juce::String& id, int timeoutMs)
{
    // Unlike hover, the point is fixed and the pointer is never moved to the control's centre.
    moveTo (p);
    int looks = 0;
    const bool seen = waitFor ([&]
    {
        const auto m = map();
        Control target, underMouse;
        for (auto& e : *m.getArray())
        {
            if (! target.found() && ! e.hasProperty ("tree") && (e["id"].toString() == id || e["name"].toString() == id))
                target = { e };
            if (! e.hasProperty ("tree") && (bool) e["mouse"])
                underMouse = { e };
        }
        if (target.found() && underMouse.found() && underMouse.window() == target.window()
            && target.bounds().contains (underMouse.bounds()))
            return true;

        if (++looks % 6 == 0)
        {
            moveTo (p + juce::Point<int> (1, 1));
            moveTo (p);
        }
        return false;
    }, timeoutMs);

    if (! seen)
        fail ("the application does not see the mouse at " + p.toString() + " over \"" + id + "\"");
    return seen;
}

bool GuiRig::isInPopupMenu (const Control& c) const
{
    const auto m = map();
    // The window's top entry decides: its class must contain "PopupMenu".
    for (auto& e : *m.getArray())
        if ((bool) e["top"] && (int) e["window"] == c.window())
            return e["class"].toString().contains ("PopupMenu");
    return false;
}

void GuiRig::click (const Control& c, int button, const juce::String& modifiers)
{
    // hover has already reported the failure, and no button is pressed.
    if (! hover (c))
        return;

    // A popup menu ignores a button released in its first 250 ms; on an idle
    // machine the pointer reaches an item sooner than that.
    if (isInPopupMenu (c))
        juce::Thread::sleep (300);

    // Modifier keys are held only around the button, after the pointer is in place.
    pressButton (button, modifiers);
}

bool GuiRig::click (const juce::String& id, int button, const juce::String& modifiers)
{
    const auto c = find (id);
    if (! c.found())
        return false;
    click (c, button, modifiers);
    return true;
}

void GuiRig::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    moveTo (from);
    run ({ "xdotool", "mousedown", "1" });

    // Small steps with the button held: JUCE starts a drag only after the
    // mouse moved a few pixels, and sees each step as a drag event.
    steps = juce::jmax (steps, 2);
    // Each step waits 30 ms, and at least two steps are made.
    for (int i = 1; i <= steps; ++i)
    {
        // Integer steps, e.g. from (0,0) to (100,50) in 4 steps: (25,12), (50,25), (75,37),
        // (100,50).
        const auto p = from + (to - from) * i / steps;
        run ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y) });
        juce::Thread::sleep (30);
    }
    // moveTo then waits until the server has the pointer at the end, and the button is released
    // 100 ms later.
    moveTo (to);
    juce::Thread::sleep (100);
    run ({ "xdotool", "mouseup", "1" });
}

void GuiRig::wheel (juce::Point<int> p, int notches)
{
    moveTo (p);
    // X buttons 5 and 4 are wheel down and up, so positive notches scroll down, 60 ms apart.
    run ({ "xdotool", "click", "--repeat", juce::String (std::abs (notches)), "--delay", "60",
           notches > 0 ? "5" : "4" });
}

void GuiRig::key (const juce::String& combination)
{
    // --clearmodifiers lifts any held modifiers during the combination, so it is sent as written.
    run ({ "xdotool", "key", "--clearmodifiers", combination });
}

void GuiRig::type (const juce::String& text)
{
    run ({ "xdotool", "type", "--delay", "30", text });
}

void GuiRig::focus (const juce::String& windowId)
{
    // An empty id means the main window. Before start has found it, nothing happens.
    const auto id = windowId.isNotEmpty() ? windowId : mainWindowId;
    if (id.isEmpty())
        return;

    // The focus change is asynchronous: keys sent before the server has moved
    // it go to the old window and are lost.
    run ({ "xdotool", "windowfocus", id });
    // The wait lasts up to 3 s, polling every 20 ms. A focus that never arrives is not reported.
    waitFor ([&] { return run ({ "xdotool", "getwindowfocus" }).trim() == id; }, 3000, 20);
}

//==============================================================================
bool GuiRig::dropFiles (const juce::StringArray& paths, juce::Point<int> p)
{
    if (xlib == nullptr || xlib->display == nullptr)
        return false;

    auto* d = xlib->display;
    long version = 0;
    // The target's XDND version is read along with the window.
    const auto target = xlib->dropTargetAt (p, version);
    if (target == 0)
    {
        fail ("no XDND-aware window at " + p.toString());
        return false;
    }

    // Each path becomes a file URL followed by CRLF, the text/uri-list line form.
    juce::String uriList;
    for (auto& path : paths)
        uriList << juce::URL (juce::File (path)).toString (false) << "\r\n";

    const auto uriType = xlib->atom ("text/uri-list");
    // A 1x1 window off the screen acts as the drag source. It owns XdndSelection and lists only
    // text/uri-list as its type.
    const auto source = XCreateSimpleWindow (d, DefaultRootWindow (d), -10, -10, 1, 1, 0, 0, 0);
    XChangeProperty (d, source, xlib->atom ("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&uriType), 1);
    XSetSelectionOwner (d, xlib->atom ("XdndSelection"), source, CurrentTime);
    XFlush (d);

    // The pointer follows the drag, as it would with a real one.
    moveTo (p);

    // The version is capped at 5 and goes in the top byte of the second long of XdndEnter.
    const long v = juce::jmin (version, 5L);
    // x is in the high 16 bits and y in the low, e.g. (300,200) gives 300 << 16 | 200 = 19661000.
    const long position = ((long) p.x << 16) | (long) p.y;
    xlib->send (target, xlib->atom ("XdndEnter"), (long) source, v << 24, (long) uriType, 0, 0);
    // The position message carries the packed root position, the time and the copy action.
    xlib->send (target, xlib->atom ("XdndPosition"), (long) source, 0, position, CurrentTime, (long) xlib->atom ("XdndActionCopy"));

    // JUCE answers the enter and the position each with a status, and asks for
    // the data while it follows the drag: the drop comes once it has both
    // statuses and its data, as a user's release would come after a move.
    // An application that reads its X connection inside a call (a round trip
    // for the pointer, say) leaves the events it read queued without waking up;
    // a pointer moving a pixel, as it does in a real drag, wakes it.
    int looks = 0;
    auto nudge = [&]
    {
        if (++looks % 40 == 0)
        {
            // Every 40th look the pointer moves one pixel, alternately left and right, so it does
            // not drift.
            XWarpPointer (d, None, None, 0, 0, 0, 0, (looks / 40) % 2 == 0 ? 1 : -1, 0);
            XFlush (d);
        }
    };

    Xlib::Exchange exchange;
    const bool answered = xlib->pump (source, uriList, exchange, [&] (const Xlib::Exchange& e)
    {
        // Both statuses, for the enter and the position, and at least one served data request must
        // have arrived.
        const bool ready = e.statuses >= 2 && e.served >= 1;
        if (! ready)
            nudge();
        return ready;
    }, 20000);

    bool done = false;
    // The drop is sent only after an accepting status. A refusal or a time-out ends the drag with
    // XdndLeave.
    if (answered && exchange.accepted)
    {
        xlib->send (target, xlib->atom ("XdndDrop"), (long) source, 0, CurrentTime, 0, 0);

        // JUCE sends its finish without flushing its connection; the pointer
        // moving on (as after a real release) makes it read events, which flushes.
        done = xlib->pump (source, uriList, exchange, [&] (const Xlib::Exchange& e)
        {
            if (! e.finished)
                nudge();
            return e.finished;
        }, 20000);
    }
    else
    {
        xlib->send (target, xlib->atom ("XdndLeave"), (long) source, 0, 0, 0, 0);
    }

    // The source window is destroyed on every path, ending its ownership of XdndSelection.
    XDestroyWindow (d, source);
    XFlush (d);

    // The failure text tells apart no answer, a refusal, and a drop that never finished, with the
    // counts.
    if (! done)
        fail (answered ? (exchange.accepted ? "the drop was not finished (statuses " + juce::String (exchange.statuses)
                                                  + ", data requests " + juce::String (exchange.served) + ")"
                                            : juce::String ("the window refused the drop"))
                       : "the window did not answer the drag (statuses " + juce::String (exchange.statuses)
                             + ", data requests " + juce::String (exchange.served) + ")");
    return done;
}

//==============================================================================
juce::Image GuiRig::screenshot (const juce::String& name, const juce::String& windowId)
{
    const auto folder = juce::File (CUVANTREL_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    // A fixed name is reused. The old file is deleted first, so a failed import cannot load a
    // stale picture.
    const auto file = folder.getChildFile ("acceptance-" + name + ".png");
    file.deleteFile();
    run ({ "import", "-window", windowId, file.getFullPathName() }, 30000);
    auto image = juce::ImageFileFormat::loadFrom (file);
    if (! image.isValid())
        ADD_FAILURE() << "no screenshot " << file.getFullPathName();
    return image;
}

juce::Image GuiRig::grabScreen()
{
    // Unlike screenshot, no failure is recorded, and an invalid Image means the grab failed.
    const auto file = root.getChildFile ("grab.png");
    file.deleteFile();
    run ({ "import", "-window", "root", file.getFullPathName() }, 30000);
    return juce::ImageFileFormat::loadFrom (file);
}

//==============================================================================
bool GuiRig::waitForLog (const juce::String& text, int timeoutMs, int from) const
{
    // from is a character offset into the log, such as clickStart returns, so earlier text is
    // ignored.
    return waitFor ([&] { return log().substring (from).contains (text); }, timeoutMs);
}

int GuiRig::countInLog (const juce::String& text, int from) const
{
    int n = 0;
    // Lines are counted, not occurrences: a line holding the text twice counts once.
    for (auto& line : juce::StringArray::fromLines (log().substring (from)))
        n += line.contains (text) ? 1 : 0;
    return n;
}

int GuiRig::launchAgain (const juce::StringArray& arguments, int timeoutMs)
{
    AppProcess::Options o;
    // The same home and binary give the second launch the same data folder as the running
    // application.
    o.home = app->home();
    o.binary = app->binary();
    o.workingFolder = work;
    o.environment = options.environment;
    o.arguments = arguments;

    AppProcess again (o);
    // The exit status is returned, or -1 when the launch fails or does not end in time.
    if (! again.start() || ! again.waitForExit (timeoutMs))
    {
        fail ("the second launch did not end");
        return -1;
    }
    return again.exitStatus();
}

int GuiRig::clickStart()
{
    Control start;
    // The button must be in the map and enabled, for up to 30 s.
    if (! waitFor ([&] { start = lookUp ("startButton"); return start.found() && start.enabled(); }, 30000))
    {
        fail ("the start button is not there or not enabled");
        return -1;
    }

    // A click lost on a loaded machine (the sanitizer builds run the program
    // several times slower) is given again, as a user would; each is reported.
    const int from = log().length();
    // Up to three clicks are made, each waiting 10 s for "loaded recipe" after the log offset
    // taken before the first click.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (attempt > 0)
            std::fprintf (stderr, "rig: the start button did not react, clicking again\n");
        click (start);
        if (waitForLog ("loaded recipe", 10000, from))
            break;
    }
    // The offset is returned even when no click worked, so the caller's next wait fails with its
    // own message.
    return from;
}

juce::String GuiRig::runMain (int timeoutMs)
{
    const int from = clickStart();
    if (from < 0)
        return {};

    // A recipe that does not finish is reported, and the log since the click is still returned.
    if (! waitForLog ("recipe finished", timeoutMs, from))
        fail ("the recipe did not finish");

    // Commands that are disabled while a job runs (Quit among them) work again
    // once the window is back to idle, which the enabled start button shows.
    Control start;
    // The start button being enabled again shows that the window is idle after the run.
    if (! waitFor ([&] { start = lookUp ("startButton"); return start.found() && start.enabled(); }, 30000))
        fail ("the window did not return to idle after the run");
    return log().substring (from);
}

juce::String GuiRig::recipeText (const juce::String& title, const juce::String& functions, const juce::String& script)
{
    // The title and functions go into quoted fields as given, and the script follows the header.
    return "header={\n  \"title\": \"" + title + "\",\n  \"description\": \"A recipe of the acceptance tests.\",\n"
           "  \"functions\": \"" + functions + "\",\n  \"os\": \"macos,linux\",\n  \"core_version\": \"0.6.5\"\n};\n\n" + script;
}

juce::String GuiRig::waitForCancelRecipe (const juce::String& title, const juce::String& afterCancel)
{
    // The recipe echoes once, then polls isCanceled every 50 ms, then runs afterCancel.
    return recipeText (title, "main", "function main()\n{\n    echo(\"waiting for cancel\");\n    while (!isCanceled())\n"
                                      "        sleepMs(50);\n" + afterCancel + "}\n");
}

bool GuiRig::startRunUntil (const juce::String& echoed, int timeoutMs)
{
    const int from = clickStart();
    if (from < 0)
        return false;

    if (! waitForLog (echoed, timeoutMs, from))
    {
        fail ("the run did not echo " + echoed);
        return false;
    }

    // A cancel button in the map shows that the window has seen the job start.
    if (! find ("cancelButton", timeoutMs).found())
        return false;   // find has said that the window has not seen the job start

    return true;
}

juce::String GuiRig::reportFilesRecipe()
{
    return recipeText ("Report files", "main", R"(function main()
{
    echo("files " + JSON.stringify(getFiles()));
}
)");
}

juce::var GuiRig::runMainAndReadFiles (int timeoutMs)
{
    const auto written = runMain (timeoutMs);
    // The last file list in the output is used.
    const auto at = written.lastIndexOf ("files [");
    if (at < 0)
    {
        fail ("the recipe echoed no file list");
        return {};
    }
    // JSON.stringify indents: the array ends at the first line that starts with "]".
    auto json = written.substring (at + 6);
    // at + 6 skips "files " and keeps the "[". The array ends at the first line starting with "]",
    // and close + 2 keeps that bracket.
    const auto close = json.indexOf ("\n]");
    // Without such a line the list is on one line, e.g. "[]", and ends at the first newline.
    json = close >= 0 ? json.substring (0, close + 2) : json.upToFirstOccurrenceOf ("\n", false, false);
    const auto files = juce::JSON::parse (json);
    if (! files.isArray())
        fail ("not a JSON array: " + json);
    return files;
}

juce::StringArray GuiRig::fileNames (const juce::var& files)
{
    // Only each entry's file name is kept, from its "path" field.
    juce::StringArray names;
    if (auto* items = files.getArray())
        for (auto& f : *items)
            names.add (juce::File (f["path"].toString()).getFileName());
    return names;
}

//==============================================================================
bool GuiRig::quitCleanly (int timeoutMs)
{
    if (app == nullptr)
        return false;
    if (! app->waitForExit (timeoutMs))
    {
        fail ("the application did not quit");
        return false;
    }
    // A clean end needs status 0 and "close session" in the log.
    if (app->exitStatus() != 0 || ! app->log().contains ("close session"))
    {
        fail ("the application quit with status " + juce::String (app->exitStatus()) + " (or without closing its session)");
        return false;
    }
    return true;
}

bool GuiRig::quit (int timeoutMs)
{
    // An open modal box is reported, but Ctrl+Q is still tried.
    if (! waitFor ([this] { return modalCount() == 0; }, timeoutMs))
        fail ("a modal box stays open");
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (attempt > 0)
            std::fprintf (stderr, "rig: Ctrl+Q did not quit, pressing it again\n");
        focus();
        key ("ctrl+q");
        // Up to three Ctrl+Q presses are made, each after refocusing and each given 10 s.
        if (app != nullptr && app->waitForExit (10000))
            break;
    }
    return quitCleanly (timeoutMs);
}

bool GuiRig::pressCloseButton (int timeoutMs)
{
    if (app == nullptr || xlib == nullptr || xlib->display == nullptr)
        return false;
    // The main window id is a decimal text, taken as the X window number.
    const auto window = (::Window) mainWindowId.getLargeIntValue();
    // WM_DELETE_WINDOW inside WM_PROTOCOLS is what a window manager's close button sends.
    xlib->send (window, xlib->atom ("WM_PROTOCOLS"), (long) xlib->atom ("WM_DELETE_WINDOW"), CurrentTime, 0, 0, 0);
    return quitCleanly (timeoutMs);
}

bool GuiRig::stop (int timeoutMs)
{
    // SIGTERM asks for an orderly end, and quitCleanly then checks the status and log.
    if (app == nullptr || ! app->stop (SIGTERM, timeoutMs))
        return false;
    return quitCleanly (timeoutMs);
}
