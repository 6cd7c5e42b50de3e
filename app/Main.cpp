#include "app/CuvantrelApplication.h"

START_JUCE_APPLICATION (CuvantrelApplication)
