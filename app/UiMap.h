#pragma once

#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    A map of what the windows show, for tests that drive the application from
    outside. When the environment variable CUVANTREL_UI_MAP names a file, the
    map is written there as JSON whenever it changes (checked every 100 ms on
    the message thread); without the variable nothing is made.

    The file holds one array. Its first element is the state: "state" (true),
    "modal" (the number of modal components), "focus" (id of the component with
    the keyboard focus, empty when none). Each further element is a showing component: "window"
    (index of its top-level window), "top" (true for the window itself),
    "id" (componentID, else the name), "name", "class", "text" (button or label
    text, else the accessibility title: popup menu items have theirs),
    "x", "y", "w", "h" (screen bounds), "enabled", "focused", "mouse" (the
    component under the mouse). Each row of a tree view in an open branch adds
    an element with "tree" (the view's id), "row" (row number in the tree),
    "text" (the item's unique name), "selected", "inView" (inside the visible
    part of the view), "mouse" (the component under the mouse lies in it) and its screen bounds.
*/
class UiMap : private juce::Timer
{
public:
    /** A map writing to the file the variable names, or nothing without it. */
    static std::unique_ptr<UiMap> fromEnvironment();

    explicit UiMap (const juce::File& target);
    ~UiMap() override;

    /** The map of the desktop's windows as it is now (message thread). */
    static juce::var describeDesktop();

private:
    void timerCallback() override;

    juce::File file;
    juce::String lastWritten;
};
