#pragma once

#include "app/JuceModules.h"
#include "app/AppListener.h"

class CuvantrelApplication;

/**
    The main document window. It keeps its position and size in the setting
    "userWindowPos" and quits the application through its close button.
    Message thread only.
*/
class UserWindow : public juce::DocumentWindow
{
public:
    UserWindow (const juce::String& title, juce::Colour background);
    ~UserWindow() override;

    void closeButtonPressed() override;

    void addAppListener (AppListener* listener);
    void removeAppListener (AppListener* listener);

    juce::Array<AppListener*> appListeners;
    CuvantrelApplication* app = nullptr;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserWindow)
};
