#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/main/InterfaceUserListener.h"

/**
    One item of the file view over one node of the file list: the hidden root
    item over the "root" node, and one item per "file" child under it. Each
    item listens to its node; the root item rebuilds the file items when
    files come, go or move (once per batch of changes, on the next message),
    and rebuilt rows start unselected.

    A file item draws its row with a TreeItemComponent: the file's icon by
    type or "file_icon", its group badge, its name (which cross-fades into
    the full path while the mouse rests on the row) and its "file_status".
    The row selects by click, shift-click and Ctrl-click, drags itself to
    reorder or group files inside the window, shows the File menu on a
    right-click and scrolls the view with the wheel.

    Drops of files from other applications and of rows go through the tree
    view to the item under the mouse (filesDropped, itemDropped); every drop
    is refused while a job runs.

    Message thread only. The tree changes made here (moving nodes, setting
    groups) are written under the file list's lock, so readers on other
    threads never see a half-made change.
*/
class ValueTreeItem : public juce::TreeViewItem,
                      public juce::SettableTooltipClient,
                      private juce::ValueTree::Listener
{
public:
    /** The row of one file item; made and deleted by the tree view as rows scroll in and out. */
    class TreeItemComponent : public juce::Component,
                              private juce::Timer,
                              public juce::SettableTooltipClient
    {
    public:
        explicit TreeItemComponent (ValueTreeItem& owner);
        ~TreeItemComponent() override;

        void mouseMove (const juce::MouseEvent&) override {}
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override {}
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;
        void resized() override {}
        juce::String getTooltip() override;

        /** One step of the hover fade (the timer's callback, 25 times a second). */
        void timerCallback() override;

        /** The fade amount of a level: 0 up to fadeStart of the steps, then rising to 1 at the top. */
        static float fadeAmount (int level, int steps, float start);
        float getFadeAmount() const   { return fadeAmount (fadeLevel, fadeSteps, fadeStart); }

        int fadeLevel = 0;
        int fadeSteps = 8;
        float fadeStart = 0.45f;
        ValueTreeItem* ownerItem;
        bool hovered = false;

    private:
        void selectByClick (const juce::ModifierKeys& mods);
        void showFileMenu();

        bool menuShownByPress = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TreeItemComponent)
    };

    /** An item over a node; treeLock is the lock the file list is written under. */
    ValueTreeItem (const juce::ValueTree& node, const juce::CriticalSection& treeLock);
    ~ValueTreeItem() override;

    //==============================================================================
    bool mightContainSubItems() override;
    juce::String getUniqueName() const override              { return uniqueName; }
    /** What a screen reader says for the row: its name, then its "file_status" when it has one. */
    juce::String getAccessibilityName() override;
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override                       { return 70; }
    bool canBeSelected() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;
    void paintItem (juce::Graphics&, int, int) override      {}
    void paintHorizontalConnectingLine (juce::Graphics&, const juce::Line<float>&) override;
    void paintVerticalConnectingLine (juce::Graphics&, const juce::Line<float>&) override;
    void itemClicked (const juce::MouseEvent&) override      {}
    void itemDoubleClicked (const juce::MouseEvent&) override {}
    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int insertIndex) override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails&) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int insertIndex) override;

    //==============================================================================
    /** Makes the sub-items one per child node, in order, all unselected; the
        items over the first children are kept while they are over the same nodes. */
    void refreshSubItems();
    /** Rebuilds the sub-items at once when a rebuild is waiting. */
    void rebuildNowIfNeeded();

    const juce::ValueTree& getTree() const noexcept          { return tree; }

    /** The name a row shows: the file name, with " (n)" for the n-th entry of a path listed more than once. */
    static juce::String rowName (const juce::ValueTree& node);

    /** The status as a row draws it in the given width: wrapped at word boundaries onto
        at most maxStatusLines lines, a number kept with its sign and unit; a longer status
        ends with "..." and the row's tooltip holds it whole. */
    static juce::StringArray statusLines (const juce::String& status, const juce::Font& font, float width);

    /** Where a row's status starts, the room it keeps from the row's right edge, its
        font height and lines, and its width in a row of the given width. */
    static constexpr int statusX = 435, statusRightMargin = 22, maxStatusLines = 3;
    static constexpr float statusFontHeight = 20.0f;
    static int statusWidth (int rowWidth);

    /** The node's group: "props" "group" as an integer, -1 when there is none. */
    static int getGroup (const juce::ValueTree& node);
    /** The lowest group number from 1 that no child of root uses; 1000 when 1 .. 1000 are all taken. */
    static int firstFreeGroup (const juce::ValueTree& root);

    /** Sets the group in the node's "props" object itself and repaints the view. */
    void setGroup (juce::ValueTree node, int group);

    /** Whether any listener reports a running job. */
    bool isJobRunning() const;

    juce::String uniqueName;
    juce::Component::SafePointer<TreeItemComponent> rowComponent;   // the last one made; owned by the tree view
    juce::ValueTree tree;
    juce::Array<InterfaceUserListener*> listeners;
    const juce::StringArray& iconNames;          // the icon table's names, shared by every item

    /** Shows the File menu (set on the root item, handed to every file item). */
    std::function<void()> showFileMenu;

private:
    class Rebuilder;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override            { childrenChanged (parent); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override     { childrenChanged (parent); }
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override             { childrenChanged (parent); }
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void childrenChanged (juce::ValueTree& parent);
    void rebuild();

    const juce::CriticalSection& treeLock;
    std::unique_ptr<Rebuilder> rebuilder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeItem)
};
