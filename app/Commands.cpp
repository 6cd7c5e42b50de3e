#include "app/CuvantrelApplication.h"

// The File menu and its commands.

juce::PopupMenu CuvantrelApplication::createFileMenu()
{
    return {};
}

void CuvantrelApplication::performCommand (int, bool)
{
}
