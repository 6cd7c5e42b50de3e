/*
 * Builds the cookbook title bar and routes its events. Edits in the filter field, a chosen menu
 * suggestion, Escape and a combo box named filterComboBox all end in sendFilterText, which hands
 * the text to every list listener. The online switch stores its mode through the app listeners as
 * a setting, then makes the lists rebuild. A filter focus request is tracked by three members that
 * focusFilter, retryFilterFocus and the desktop focus callback share: when it was asked, whether
 * it still waits, and whether it still stands.
 */
#include "ui/cookbook/SidePanelHeader.h"
#include "core/ListenerArray.h"
#include "core/platform/NetworkStatus.h"
#include "ui/look/SVLookAndFeel.h"

namespace
{
    // Every button made here gets the same translated caption; the name argument only names the
    // component. The fixed bounds hold until resized lays the header out.
    std::unique_ptr<juce::TextButton> makeIconButton (const juce::String& name, const juce::String& tooltip)
    {
        auto button = std::make_unique<juce::TextButton> (name);
        button->setButtonText (juce::translate ("about"));
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button->setColour (0, juce::Colours::black);
        button->setColour (1, juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
        button->setColour (2, juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        button->setBounds (232, 296, 88, 24);
        button->setTooltip (tooltip);
        return button;
    }

    /** The filter field: a key pressed with Ctrl is a command (Ctrl+. opens the
        settings); only the field's own editing keys (copy, paste, undo, select
        all, word moves) stay with it, and nothing is typed. */
    struct FilterTextEditor : public juce::TextEditor
    {
        using juce::TextEditor::TextEditor;

        // With Command or Ctrl held, only the editor's own key functions are tried; when none
        // matches, invokeKeyFunction returns false and the key goes on to the parents' key
        // handling, so it is never inserted as text.
        bool keyPressed (const juce::KeyPress& key) override
        {
            if (key.getModifiers().isCommandDown() || key.getModifiers().isCtrlDown())
                return juce::TextEditorKeyMapper<juce::TextEditor>::invokeKeyFunction (*this, key);

            return juce::TextEditor::keyPressed (key);
        }

        // The window itself taking the focus chooses no control: JUCE does that when the
        // display's focus event comes in after the field took the focus, and on a click on
        // no control. The field keeps it then.
        void focusLost (FocusChangeType cause) override
        {
            // The base handling runs first. The focus is taken back only while the field is on
            // screen and inside a window other than itself.
            juce::TextEditor::focusLost (cause);
            if (juce::Component::getCurrentlyFocusedComponent() == getTopLevelComponent()
                 && getTopLevelComponent() != this && isShowing())
                grabKeyboardFocus();
        }
    };
}

SidePanelHeader::SidePanelHeader()
{
    setAlwaysOnTop (false);

    titleLabel.setText ("/Cookbook", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    // Any look-and-feel other than SVLookAndFeel gets a plain 22-point bold font.
    if (auto* lf = dynamic_cast<SVLookAndFeel*> (&getLookAndFeel()))
        titleLabel.setFont (lf->boldFont.withHeight (22.0f));
    else
        titleLabel.setFont (juce::Font (22.0f, juce::Font::bold));
    addAndMakeVisible (titleLabel);

    onlineRecipesButton = makeIconButton ("onlineRecipesButton", "Online");
    addAndMakeVisible (*onlineRecipesButton);
    onlineRecipesButton->addListener (this);

    filtermenuButton = makeIconButton ("filtermenuButton", "Search");
    addAndMakeVisible (*filtermenuButton);
    filtermenuButton->addListener (this);

    // setOfflineMode treats a cleared function as configured.
    catalogueConfigured = [] { return NetworkStatus::isMakerConfigured(); };

    filterTextEditor = std::make_unique<FilterTextEditor> ("filterTextEditor");
    filterTextEditor->setPasswordCharacter (0);
    addAndMakeVisible (*filterTextEditor);
    filterTextEditor->addListener (this);
    filterTextEditor->setBounds (232, 296, 88, 24);

    // Every focus change on the desktop reaches globalFocusChanged, so a waiting filter request
    // can be met; the destructor unregisters.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

SidePanelHeader::~SidePanelHeader()
{
    // Weak references are cleared first, so a suggestion-menu answer arriving after destruction
    // finds self null and does nothing.
    masterReference.clear();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    filterTextEditor->removeListener (this);
    listListeners.clear();
    appListeners.clear();
}

//==============================================================================
void SidePanelHeader::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void SidePanelHeader::resized()
{
    // The bar is laid out inside a margin of up to 10 pixels. For W = 300 and H = 40: m = 10,
    // inner = 280, third = 93. The title gets x 13 and width 96, the menu button x 103 (right
    // 143), the field x 148 and width 107 (right 255), and the online button x 265 and width 30.
    const int W = getWidth(), H = getHeight();
    const int m = juce::jmin (W, 10);
    const int inner = (W - m) - juce::jmin (W - m, 10);
    const int third = inner / 3;

    titleLabel.setBounds (m + 3, 8, juce::jmax (0, juce::jmax (0, inner - 3) - 2 * third + 5), juce::jmax (0, H - 16));
    filtermenuButton->setBounds (m + third, 5, 40, juce::jmax (0, H - 10));

    const int menuRight = filtermenuButton->getRight();
    // jmax keeps the span at 40 or more before 30 is taken off, so the field is never narrower
    // than 10 pixels.
    filterTextEditor->setBounds (m + menuRight - 5, 7, juce::jmax (inner - menuRight, 40) - 30, juce::jmax (0, H - 14));
    onlineRecipesButton->setBounds (m + filterTextEditor->getRight(), 0, 30, H);
}

//==============================================================================
void SidePanelHeader::setOfflineMode (bool offline)
{
    // The toggle state is true while online; buttonClicked passes it straight back here, which
    // flips the mode on each click.
    onlineRecipesButton->setToggleState (! offline, juce::dontSendNotification);
    onlineRecipesButton->setButtonText (offline ? "show more" : "show less");
    // Without a catalogue the tooltip says so in either mode; otherwise it names the mode.
    const bool configured = catalogueConfigured == nullptr || catalogueConfigured();
    onlineRecipesButton->setTooltip (! configured ? noCatalogueTooltip : offline ? "Offline" : "Online");

    // The setting is written before the lists are told to rebuild.
    ListenerArray::call (appListeners, [&] (AppListener& l) { l.setSetting ("show_more_recipes", offline ? "1" : "0"); });
    ListenerArray::call (listListeners, [] (SidePanelListListener& l) { l.rebuildList(); });
}

void SidePanelHeader::focusFilter()
{
    // JUCE gives a component the focus only while its window has it; until then the
    // request waits for the window (globalFocusChanged).
    if (filterTextEditor->isShowing())
        filterTextEditor->grabKeyboardFocus();
    // The caret goes to the end even when the grab failed, so typing after a late grab adds to the
    // current filter.
    filterTextEditor->setCaretPosition (filterTextEditor->getTotalNumChars());
    // Only a fresh request takes the time, so repeated calls while one waits do not stretch the
    // retry window.
    if (! filterFocusPending)
        filterFocusAskedAt = juce::Time::getMillisecondCounter();
    // filterFocusStands is set even when the grab succeeded at once, so the window taking the
    // focus later hands it back.
    filterFocusPending = ! filterTextEditor->hasKeyboardFocus (false);
    filterFocusStands = true;
}

void SidePanelHeader::retryFilterFocus()
{
    if (! filterFocusPending)
        return;

    // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond counter.
    // After 10 seconds the request is dropped.
    if (juce::Time::getMillisecondCounter() - filterFocusAskedAt > filterFocusRetryMs)
    {
        filterFocusPending = filterFocusStands = false;
        return;
    }

    if (filterTextEditor->isShowing())
        filterTextEditor->grabKeyboardFocus();
    filterFocusPending = ! filterTextEditor->hasKeyboardFocus (false);
}

void SidePanelHeader::globalFocusChanged (juce::Component* focused)
{
    if (! filterFocusStands || focused == nullptr || focused == filterTextEditor.get())
        return;

    // The window itself took the focus (its peer was focused, also after the filter got
    // it from the window's timer): the filter asked first. Anything else that got it
    // was chosen since, and the request lapses.
    if (focused == getTopLevelComponent() && filterTextEditor->isShowing()
        && juce::Time::getMillisecondCounter() - filterFocusAskedAt <= filterFocusRetryMs)
    {
        filterTextEditor->grabKeyboardFocus();
        filterFocusPending = ! filterTextEditor->hasKeyboardFocus (false);
        return;
    }
    filterFocusPending = filterFocusStands = false;
}

void SidePanelHeader::setFilterSuggestions (const juce::StringArray& suggestions)
{
    filterSuggestions = suggestions;
}

//==============================================================================
void SidePanelHeader::sendFilterText (const juce::String& text)
{
    ListenerArray::call (listListeners, [&] (SidePanelListListener& l) { l.setFilterText (text); });
}

void SidePanelHeader::buttonClicked (juce::Button* button)
{
    if (button == onlineRecipesButton.get())
    {
        setOfflineMode (button->getToggleState());
    }
    else if (button == filtermenuButton.get())
    {
        // The menu answers after this call returns, so the callback holds only a weak reference to
        // the header.
        juce::WeakReference<SidePanelHeader> self (this);
        createSuggestionMenu().showMenuAsync (juce::PopupMenu::Options(), [self] (int result)
        {
            if (self != nullptr)
                self->applySuggestionResult (result);
        });
    }
}

juce::PopupMenu SidePanelHeader::createSuggestionMenu() const
{
    // With three suggestions the items get ids 1 to 3 and clear gets 4; id 0 stays free for a
    // dismissed menu.
    juce::PopupMenu menu;
    for (int i = 0; i < filterSuggestions.size(); ++i)
        menu.addItem (i + 1, filterSuggestions[i], true, false);

    menu.addSeparator();
    menu.addItem (filterSuggestions.size() + 1, "clear");
    return menu;
}

void SidePanelHeader::applySuggestionResult (int result)
{
    // A dismissed menu gives 0. With three suggestions, 4 clears the field and 2 sets the second
    // one; setText with notification calls textEditorTextChanged, which sends the text on.
    if (result <= 0)
        return;

    if (result > filterSuggestions.size())
        filterTextEditor->setText ({}, true);
    else
        filterTextEditor->setText (filterSuggestions[result - 1], true);
}

void SidePanelHeader::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox != nullptr && comboBox->getName() == "filterComboBox")
        sendFilterText (comboBox->getText());
}

void SidePanelHeader::textEditorTextChanged (juce::TextEditor& editor)
{
    sendFilterText (editor.getText());
}

void SidePanelHeader::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    sendFilterText (editor.getText());
}

void SidePanelHeader::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    // Cleared without a change message, so the empty filter is sent once, by the next line.
    editor.setText ({}, false);
    sendFilterText ({});
}
