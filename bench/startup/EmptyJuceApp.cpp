// The reference of the start-up benchmark: a JUCE application that does
// nothing but show one window, as the application's own window is shown
// (a document window with the native title bar). SIGTERM ends it.
#include <csignal>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    void onTerminate (int)
    {
        std::_Exit (0);
    }
}

class EmptyJuceApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override      { return "empty_juce_app"; }
    const juce::String getApplicationVersion() override   { return "1"; }
    bool moreThanOneInstanceAllowed() override            { return true; }

    void initialise (const juce::String&) override
    {
        std::signal (SIGTERM, onTerminate);
        window = std::make_unique<juce::DocumentWindow> ("empty_juce_app", juce::Colours::darkgrey,
                                                         juce::DocumentWindow::allButtons, false);
        window->addToDesktop();
        window->setUsingNativeTitleBar (true);
        window->centreWithSize (650, 550);
        window->setVisible (true);
    }

    void shutdown() override        { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (EmptyJuceApp)
