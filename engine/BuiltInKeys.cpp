/*
 * Finds the built-in signing key list. The listeners are asked in turn for the setting, and the
 * first listener that puts any text into it settles the answer. If that text is empty after
 * trimming, the compiled-in default is used instead. The result is split at commas, with no quote
 * characters, so each comma-separated key text becomes one element.
 */
#include "engine/BuiltInKeys.h"
#include "core/ListenerArray.h"

// The public halves of the two package signing keys (2048-bit, exponent
// 65537), in key text form. Only public keys live here.
const char* const BuiltInKeys::defaultSpices =
    "AQAB:I3DX4BSwbUX+UASSfn9ekq2sLfyfAtpBxYT0re/PhTE8xrwQdqMFeEXVBH2GQpFsoIhJzGpSfMEU14UeJOXXRvqNK2TyefByxJy/YqDUD9jBpOG3YfDZ20vMWuPdbINej1OIxAlf0MyeLuO+zudsdsUvrr0vaJrJogzoFvoSQLHpSn57pISJ//ZQ0GlYlfTngcWWg9ubGWI+YyStZnczf8b2YhGv3NQpvLKcNj2R04/j+xcBrvVt7pF29sMr71ZP8gKLYgPkDZWjZDev/HI1ggsaOn/lxsJ51Hl/t9qBe3HUaTsED/SsgM5cI7w5UeXqvs5iQr52Eg5td6wvzX/rwg==,"
    "AQAB:6dsCXHpRNHE8Y/FtoFdRr8h1ePBanc39z5dwsbzveaC2eP+Ke+wJbuvjng+n/IJxxc1oamk/4nYAu4UGxtbjpl8tQdAujwHewmXY5uOpEhbabK7CE++hJAhCglotzPAKtnYZHzW7Qqc3NySy+cw1keZsxx1i4MmGFY5OFJpsa4CEDLnl22ESLI7tMweK/Ocsmz9ppwhDiTS4aEbD0rb4nvZGM/QCnColjuOAGBE9qhCgaf6pRjm/BaGQkp5pURhHVAn/1fhZO5hwVsLMPMugWc5S4kEZ83VwgiaTBL3I8sMZDmD+UGHH8u35obgYOBH/1ItqTLG6zGvYOwJyzcRV2g==";

juce::StringArray BuiltInKeys::get (const juce::Array<AppListener*>& listeners)
{
    juce::String text;

    ListenerArray::call (listeners, [&] (AppListener& l)
    {
        // Once a listener has written something, even only spaces, the later listeners are not
        // asked; an all-space answer then falls back to the default below.
        if (text.isEmpty())
            l.getSetting (settingKey, text);
    });

    if (text.trim().isEmpty())
        text = defaultSpices;

    return juce::StringArray::fromTokens (text, ",", {});
}
