#include "tests/ui/forms/DialogFormFixture.h"
#include "tests/support/TestPeer.h"

namespace
{
    /** Shows the dialog only when asked to, as the main window does in its dialog mode. */
    struct DialogMode : public AppListener
    {
        explicit DialogMode (juce::Component& d) : dialog (d) {}
        void showDialogView() override
        {
            dialog.setVisible (true);
            dialog.grabKeyboardFocus();
        }
        void hideDialogView() override      { dialog.setVisible (false); }
        juce::Component& dialog;
    };
}

// The form is hidden while it is built, as in the window; the control that asks for
// the focus gets it once the form shows, so Return answers a question at once.
TEST_F (DialogFormTest, GrabfocusTakesEffectOnceTheFormShowsAndReturnClicksTheButton)
{
    // A window that holds the focus whatever else happens on the display.
    WithTestPeer<juce::Component> window;
    window.setSize (700, 500);
    window.addChildComponent (dialog);
    dialog.setBounds (window.getLocalBounds());
    DialogMode mode (dialog);
    dialog.appListeners.add (&mode);
    window.addToDesktop (0);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (MessagePump::drain());

    show (R"({"question":{"type":"text","label":"Allow?"},
              "okay_button":{"type":"button","label":"okay","is_okay":true,"grabfocus":true,"returns":1},
              "cancel_button":{"type":"button","label":"cancel","is_cancel":true,"returns":0},
              "note":{"type":"textedit"}})");
    auto* okay = find (dialog.buttons, "okay_button");
    ASSERT_TRUE (okay->isShowing());
    EXPECT_TRUE (okay->hasKeyboardFocus (false));

    // An update that asks for the focus moves it to a control already on screen.
    update (R"({"note":{"grabfocus":true}})");
    dialog.timerCallback();
    EXPECT_TRUE (find (dialog.textEditors, "note")->hasKeyboardFocus (false));

    update (R"({"okay_button":{"grabfocus":true}})");
    dialog.timerCallback();
    ASSERT_TRUE (okay->hasKeyboardFocus (false));

    // The button's click arrives as a message; the tick after it closes the form.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (MessagePump::until ([&] { dialog.timerCallback(); return ! dialog.isDialogShown(); }));
    EXPECT_EQ (dialog.getDialogResult()["returns"], juce::var (1));

    dialog.appListeners.removeAllInstancesOf (&mode);
    window.removeFromDesktop();
    window.removeChildComponent (&dialog);
}
