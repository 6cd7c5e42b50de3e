/*
 * Checks UiMap's picture of the desktop against a real window. The anonymous Window puts a button,
 * a hidden button, a label and a tree of Row items on the desktop, and the helpers pick entries
 * out of the map array by component id or by tree row. The first test pumps messages until the
 * tree has laid out its rows, compares ids, texts, screen positions and selection, then opens a
 * branch to see its child appear. The second gives UiMap a file and waits for its timer to write
 * the file, then to rewrite it after a button's text changes.
 */
#include <gtest/gtest.h>

#include "app/UiMap.h"
#include "tests/support/MessagePump.h"

// The map the acceptance rig finds controls by: showing components with their
// ids and texts, the rows of tree views with their selection, written to the
// file only when it changes.
namespace
{
    // A tree item whose unique name is the text the map is expected to show for its row; its fixed
    // height of 20 sets the row spacing the first test checks.
    struct Row : juce::TreeViewItem
    {
        explicit Row (juce::String n) : name (std::move (n)) {}
        // Only an item with children offers to open, so "closed" keeps "inside" out of the rows
        // until setOpen is called on it.
        bool mightContainSubItems() override        { return getNumSubItems() > 0; }
        int getItemHeight() const override          { return 20; }
        juce::String getUniqueName() const override { return name; }
        juce::String name;
    };

    // Returns the first element of the map array that the predicate accepts, or a void var when
    // none does, which callers tell apart with isObject.
    juce::var entry (const juce::var& map, const std::function<bool (const juce::var&)>& matches)
    {
        for (auto& e : *map.getArray())
            if (matches (e))
                return e;
        return {};
    }

    juce::var component (const juce::var& map, const juce::String& id)
    {
        // Entries that belong to a tree are skipped, so a row whose text equals an id can't be
        // taken for a component.
        return entry (map, [&] (const juce::var& e) { return ! e.hasProperty ("tree") && e["id"].toString() == id; });
    }

    juce::var row (const juce::var& map, int number)
    {
        // A row matches by its tree's name, "files", and by its number among the rows shown.
        return entry (map, [&] (const juce::var& e) { return e["tree"].toString() == "files" && (int) e["row"] == number; });
    }

    struct Window : juce::Component
    {
        Window()
        {
            setName ("map test");
            ok.setButtonText ("OK");
            ok.setComponentID ("okButton");
            addAndMakeVisible (ok);
            addChildComponent (hidden);
            label.setText ("status text", juce::dontSendNotification);
            addAndMakeVisible (label);
            addAndMakeVisible (tree);

            // With the root hidden, these three children become rows 0 to 2, and the child of
            // "closed" becomes row 3 once its branch opens.
            root.addSubItem (new Row ("a.wav"));
            root.addSubItem (new Row ("b.wav"));
            root.addSubItem (new Row ("closed"));
            root.getSubItem (2)->addSubItem (new Row ("inside"));
            tree.setRootItemVisible (false);
            tree.setRootItem (&root);
            root.setOpen (true);

            ok.setBounds (10, 10, 80, 30);
            hidden.setBounds (100, 10, 80, 30);
            label.setBounds (200, 10, 80, 30);
            tree.setBounds (0, 50, 300, 150);
            setBounds (40, 60, 300, 200);
            addToDesktop (0);
            setVisible (true);
        }

        // Members are destroyed in reverse order, so root goes before tree; detaching it here
        // keeps the tree from touching a destroyed item.
        ~Window() override   { tree.setRootItem (nullptr); }

        juce::TextButton ok, hidden { "hiddenButton" };
        juce::Label label { "statusLabel" };
        juce::TreeView tree { "files" };
        Row root { "root" };
    };
}

TEST (UiMap, DescribesShowingComponentsAndTheRowsOfOpenBranches)
{
    Window window;
    window.root.getSubItem (1)->setSelected (true, true);
    // The tree lays its rows out in a message of its own (before that they stand in old places).
    ASSERT_TRUE (MessagePump::drain());
    // Draining once may not be enough, so the map is rebuilt until row 2 shows up in it.
    ASSERT_TRUE (MessagePump::until ([] { return row (UiMap::describeDesktop(), 2).isObject(); }));

    const auto map = UiMap::describeDesktop();
    ASSERT_TRUE (map.isArray());

    // The first entry carries fields for the desktop as a whole rather than for one component.
    EXPECT_TRUE ((bool) map[0]["state"]);
    EXPECT_EQ ((int) map[0]["modal"], 0);

    const auto top = component (map, "map test");
    ASSERT_TRUE (top.isObject());
    EXPECT_TRUE ((bool) top["top"]);

    // Ids fall back to names; texts come from buttons and labels; bounds are on the screen.
    const auto ok = component (map, "okButton"), label = component (map, "statusLabel");
    ASSERT_TRUE (ok.isObject() && label.isObject());
    EXPECT_EQ (ok["text"].toString(), "OK");
    EXPECT_EQ (label["text"].toString(), "status text");
    // The button and the top-level component it sits in report the same window.
    EXPECT_EQ (ok["window"], top["window"]);
    const auto screen = window.getScreenPosition();
    // The button sits at 10, 10 inside the window, so on screen it is 10 pixels right of and below
    // the window's own position.
    EXPECT_EQ ((int) ok["x"], screen.x + 10);
    EXPECT_EQ ((int) ok["y"], screen.y + 10);
    EXPECT_FALSE (component (map, "hiddenButton").isObject()) << "a hidden component is not in the map";

    // Rows: numbered in the tree, one under the other, the selection shown; a closed branch's child is absent.
    for (int i = 0; i < 3; ++i)
    {
        const auto r = row (map, i);
        ASSERT_TRUE (r.isObject()) << i;
        // Row 0 starts at the tree's top, 50 pixels into the window, and each row adds 20: row 2
        // is expected at screen.y + 90.
        EXPECT_EQ ((int) r["y"], screen.y + 50 + 20 * i) << i;
        EXPECT_EQ ((int) r["h"], 20);
        EXPECT_EQ ((bool) r["selected"], i == 1) << i;
        EXPECT_TRUE ((bool) r["inView"]);
    }
    EXPECT_EQ (row (map, 0)["text"].toString(), "a.wav");
    // Row 3 would be "inside", which stays out while its branch is closed.
    EXPECT_FALSE (row (map, 3).isObject());

    window.root.getSubItem (2)->setOpen (true);
    ASSERT_TRUE (MessagePump::drain());
    ASSERT_TRUE (MessagePump::until ([] { return row (UiMap::describeDesktop(), 3).isObject(); }));
    EXPECT_EQ (row (UiMap::describeDesktop(), 3)["text"].toString(), "inside");
}

TEST (UiMap, WritesTheFileOnlyWhenTheVariableNamesOne)
{
    // Without that environment variable no map is made, so only the file given explicitly below
    // gets written.
    EXPECT_EQ (UiMap::fromEnvironment(), nullptr) << "the tests run without CUVANTREL_UI_MAP";

    // createTempFile only yields an unused name; the next line turns it into a folder.
    const auto folder = juce::File::createTempFile ("uimap");
    folder.createDirectory();
    const auto file = folder.getChildFile ("map.json");

    Window window;
    {
        // The map lives only in this scope, so it is gone before the folder is removed.
        UiMap map (file);
        // The file is written by the map's timer, so messages are pumped until it exists.
        EXPECT_TRUE (MessagePump::until ([&] { return file.existsAsFile(); }));
        EXPECT_TRUE (component (juce::JSON::parse (file), "okButton").isObject());

        // A change shows in the file at the next turn of the timer.
        window.ok.setButtonText ("Done");
        auto text = [&] { return component (juce::JSON::parse (file), "okButton")["text"].toString(); };
        EXPECT_TRUE (MessagePump::until ([&] { return text() == "Done"; }));
        EXPECT_EQ (text(), "Done");
    }
    folder.deleteRecursively();
}
