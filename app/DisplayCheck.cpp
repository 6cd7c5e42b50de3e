// The X declarations JUCE keeps behind this switch are needed to open a display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/DisplayCheck.h"

juce::String DisplayCheck::whyNoDisplay()
{
    const juce::String wayOut (": set DISPLAY, or run it under xvfb-run");
    const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (name.isEmpty())
        return "cannot open an X display, DISPLAY is not set" + wayOut;

    // Loading is repeated by JUCE's window system when it starts; it only looks the functions up again.
    auto* x = juce::X11Symbols::getInstance();
    auto* display = x->loadAllSymbols() ? x->xOpenDisplay (name.toRawUTF8()) : nullptr;

    if (display == nullptr)
        return "cannot open the X display \"" + name + "\"" + wayOut;

    x->xCloseDisplay (display);
    return {};
}
