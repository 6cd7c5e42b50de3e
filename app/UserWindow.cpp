#include "app/UserWindow.h"
#include "app/ListenerArray.h"
#include "app/CuvantrelApplication.h"

UserWindow::UserWindow (const juce::String& title, juce::Colour background)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, true)
{
}

UserWindow::~UserWindow()
{
    if (app != nullptr)
        app->setSetting ("userWindowPos", getWindowStateAsString());

    clearContentComponent();
    if (lookAndFeel != nullptr && &juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void UserWindow::closeButtonPressed()
{
    if (auto* instance = juce::JUCEApplication::getInstance())
        instance->systemRequestedQuit();
}

void UserWindow::addAppListener (AppListener* listener)
{
    ListenerArray::add (appListeners, listener);
}

void UserWindow::removeAppListener (AppListener* listener)
{
    ListenerArray::remove (appListeners, listener);
}
