#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"
#include "ui/cookbook/SidePanelHeaderListener.h"
#include "ui/cookbook/SidePanelListListener.h"

/**
    The cookbook side panel's title bar: the title "/Cookbook", a button with
    a menu of tag suggestions, the filter field, and the switch that shows or
    hides the online catalogue (kept in the setting "show_more_recipes": "1"
    hidden, "0" shown). Typing, a chosen suggestion and Escape hand the
    filter to the recipe list, which rebuilds. A key pressed with Ctrl is a
    command: the filter field never takes it as text and passes it on to the
    window's key mappings. With no maker server configured, the switch's
    tooltip says that no catalogue is configured.

    focusFilter asked before the window has the keyboard focus (the cookbook
    opens at start-up, before the window is on screen) is kept: the window's
    timer asks again for a short while (with no window manager nobody else
    focuses the window on the display), and when the window takes the focus
    the filter gets it, unless something else of the window was given the
    focus first. Once the filter has the focus, the window itself taking it
    (the display's late focus event, a click on no control) leaves it there.

    Message thread only; the suggestion menu answers asynchronously.
*/
class SidePanelHeader : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener,
                        public juce::TextEditor::Listener,
                        public SidePanelHeaderListener,
                        private juce::FocusChangeListener
{
public:
    SidePanelHeader();
    ~SidePanelHeader() override;

    // SidePanelHeaderListener
    void setOfflineMode (bool offline) override;
    void focusFilter() override;
    void setFilterSuggestions (const juce::StringArray& suggestions) override;

    // juce::Component
    void paint (juce::Graphics&) override;
    void resized() override;

    // Listeners of the controls
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override {}

    /** Whether a focusFilter waits for the window to take the keyboard focus. */
    bool isFilterFocusPending() const noexcept      { return filterFocusPending; }

    /** Asks again for a pending focusFilter, within filterFocusRetryMs of the request: a
        window that was not yet on screen can be given the focus once it is (the window's timer). */
    void retryFilterFocus();
    static constexpr juce::uint32 filterFocusRetryMs = 10000;

    /** The suggestion menu as shown: one item per suggestion (ids from 1), a separator, "clear". */
    juce::PopupMenu createSuggestionMenu() const;

    /** What a menu result does: nothing for 0 or less, "clear" past the suggestions, else that suggestion. */
    void applySuggestionResult (int result);

    const juce::StringArray& getFilterSuggestions() const noexcept  { return filterSuggestions; }

    juce::Array<SidePanelListListener*> listListeners;
    juce::Array<AppListener*> appListeners;

    std::unique_ptr<juce::TextButton> onlineRecipesButton, filtermenuButton;
    std::unique_ptr<juce::TextEditor> filterTextEditor;
    juce::Label titleLabel;

    /** Whether a maker server (and so a catalogue) is configured. */
    std::function<bool()> catalogueConfigured;

    static constexpr const char* noCatalogueTooltip = "No catalogue is configured";

private:
    void sendFilterText (const juce::String& text);

    // juce::FocusChangeListener: a pending focusFilter is made once the window has the focus.
    void globalFocusChanged (juce::Component* focused) override;

    bool filterFocusPending = false;
    bool filterFocusStands = false;      // until something other than the window takes the focus, or the retry time ends
    juce::uint32 filterFocusAskedAt = 0;

    juce::StringArray filterSuggestions;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SidePanelHeader)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidePanelHeader)
};
