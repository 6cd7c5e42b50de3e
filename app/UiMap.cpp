/*
 * Builds a JSON map of every showing component on the desktop and writes it to a file when it
 * changes. describeDesktop puts one state object first, then walks each desktop window depth-first
 * through addShowing. addShowing records a component's bounds and properties and, for a tree view,
 * its rows via addRows. A 100 ms timer turns the map into text, skips the write when it equals the
 * last text written, and replaces the file through a sibling ".part" file.
 */
#include "app/UiMap.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace
{
    juce::String className (const juce::Component& c)
    {
        const char* mangled = typeid (c).name();
        int status = 0;
        // The demangled name is allocated with malloc and must be freed; on a non-zero status the
        // raw typeid name is used instead.
        char* plain = abi::__cxa_demangle (mangled, nullptr, nullptr, &status);
        const juce::String name (status == 0 && plain != nullptr ? plain : mangled);
        std::free (plain);
        return name;
    }

    juce::String textOf (juce::Component& c)
    {
        // The checks run in this order, so a button's own text wins over any accessibility title;
        // other components without a handler give an empty string.
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            return button->getButtonText();
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            return label->getText();
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
            return editor->getText();
        if (auto* handler = c.getAccessibilityHandler())
            return handler->getTitle();
        return {};
    }

    juce::DynamicObject::Ptr withBounds (juce::Rectangle<int> r)
    {
        juce::DynamicObject::Ptr o (new juce::DynamicObject());
        o->setProperty ("x", r.getX());
        o->setProperty ("y", r.getY());
        o->setProperty ("w", r.getWidth());
        o->setProperty ("h", r.getHeight());
        return o;
    }

    juce::String idOf (const juce::Component& c)
    {
        // Falls back to the name when the component ID is empty; both empty gives an empty id.
        return c.getComponentID().isNotEmpty() ? c.getComponentID() : c.getName();
    }

    // The mouse as the application last saw it: the centre of the component under
    // it (asking the X server instead would read its events off the connection).
    void addRows (juce::TreeView& view, juce::TreeViewItem& item, int windowIndex, juce::Component* underMouse,
                  juce::Array<juce::var>& out)
    {
        // When the mouse is not over this view, a point far off the screen stands in, so no row
        // reports the mouse.
        const auto mouse = underMouse != nullptr && view.isParentOf (underMouse) ? underMouse->getScreenBounds().getCentre()
                                                                                  : juce::Point<int> (-1000000, -1000000);
        // The viewport's area in screen coordinates; rows scrolled out of it get "inView" false
        // but are still listed.
        const auto visible = view.localAreaToGlobal (view.getViewport()->getBounds());

        for (int i = 0; i < item.getNumSubItems(); ++i)
        {
            auto* sub = item.getSubItem (i);
            // getItemPosition(true) is relative to the tree view, so it is converted to screen
            // coordinates like the component bounds.
            const auto bounds = view.localAreaToGlobal (sub->getItemPosition (true));
            auto o = withBounds (bounds);
            o->setProperty ("window", windowIndex);
            o->setProperty ("tree", idOf (view));
            o->setProperty ("row", sub->getRowNumberInTree());
            o->setProperty ("text", sub->getUniqueName());
            o->setProperty ("title", sub->getAccessibilityName());
            o->setProperty ("selected", sub->isSelected());
            o->setProperty ("inView", visible.intersects (bounds));
            o->setProperty ("mouse", bounds.contains (mouse) && visible.contains (mouse));
            out.add (juce::var (o.get()));

            // Only open items are descended into, so rows of collapsed branches never appear.
            if (sub->isOpen())
                addRows (view, *sub, windowIndex, underMouse, out);
        }
    }

    void addShowing (juce::Component& c, int windowIndex, bool top, juce::Component* underMouse, juce::Array<juce::var>& out)
    {
        // Returning here also skips the whole subtree, since children are visited only below.
        if (! c.isShowing())
            return;

        auto o = withBounds (c.getScreenBounds());
        o->setProperty ("window", windowIndex);
        if (top)
            o->setProperty ("top", true);
        o->setProperty ("id", idOf (c));
        o->setProperty ("name", c.getName());
        o->setProperty ("class", className (c));
        o->setProperty ("text", textOf (c));
        o->setProperty ("enabled", c.isEnabled());
        o->setProperty ("focused", c.hasKeyboardFocus (false));
        o->setProperty ("mouse", &c == underMouse);
        out.add (juce::var (o.get()));

        // A tree's rows follow the view's own element and come before its child components.
        if (auto* view = dynamic_cast<juce::TreeView*> (&c))
            if (auto* root = view->getRootItem())
                addRows (*view, *root, windowIndex, underMouse, out);

        for (auto* child : c.getChildren())
            addShowing (*child, windowIndex, false, underMouse, out);
    }
}

std::unique_ptr<UiMap> UiMap::fromEnvironment()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("CUVANTREL_UI_MAP", {});
    // An unset variable or a relative path yields no map and no timer.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;

    return std::make_unique<UiMap> (juce::File (path));
}

UiMap::UiMap (const juce::File& target) : file (target)
{
    startTimer (100);
}

UiMap::~UiMap()
{
    stopTimer();
}

juce::var UiMap::describeDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    auto* underMouse = desktop.getMainMouseSource().getComponentUnderMouse();

    juce::Array<juce::var> out;

    // The application's state as a user meets it: a modal box blocks the other windows' keys and clicks.
    juce::DynamicObject::Ptr state (new juce::DynamicObject());
    state->setProperty ("state", true);
    state->setProperty ("modal", juce::ModalComponentManager::getInstance()->getNumModalComponents());
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    state->setProperty ("focus", focused != nullptr ? idOf (*focused) : juce::String());
    out.add (juce::var (state.get()));

    // The "window" value is the desktop index, so a null entry leaves a gap in the numbering.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i))
            addShowing (*window, i, true, underMouse, out);

    return out;
}

void UiMap::timerCallback()
{
    const auto text = juce::JSON::toString (describeDesktop(), true);
    // Identical text means no disk write at all.
    if (text == lastWritten)
        return;

    // Readers see the whole old map or the whole new one.
    const auto temporary = file.getSiblingFile (file.getFileName() + ".part");
    // lastWritten changes only when both steps succeed, so a failed write is tried again on the
    // next tick.
    if (temporary.replaceWithText (text) && temporary.moveFileTo (file))
        lastWritten = text;
}
