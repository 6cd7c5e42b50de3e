// Feeds arbitrary bytes to the recipe reader: in full mode as the file text
// (decoded as a file is), and in header-only mode through the chunked reader.
#include "engine/RecipeReader.h"

namespace
{
    // Trusts the key of the golden fixture (seeded here), so inputs reach the
    // signature arithmetic, and an all-zero key for the "no good" path.
    struct FuzzListener : public AppListener
    {
        void getStore (const juce::String& store, juce::NamedValueSet& result) override
        {
            if (store == "spices")
            {
                result.set ("golden-pub", "AQAB:HblJ5l8sa0uayKAWr+g7ZFOebIdqUott/jTT2PilvSJg7a478tAdD2/cmeaER5SzaYsGO0Mz3NWmyJuMU5UKcE/Tnme60ocmZFyfCxpNnZfbRIOR+GtpfrjMSYI155LEkIk86YNQlSTPuz7qhQXfZIAVV0bdx3fesbOLakPjZXRHS4GM0QaKNptVNDk4oC/C3GOFZxvr2sAXS+YwAsLa7Mkt1tpWzF5JmI6ZqgxoB1/K/dSr51CgofRo/CjeFHlJCvDJC3bS6j+IUrCSzSI206mdFG7fAp5iSlOY3NAKj7aXoCwXHmz/dMKXVCBlpvAWFlL77OnfdkqB3FElGvEMsA==");
                result.set ("zero-pub", "AAAA:AAAA");
            }
        }
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static FuzzListener listener;
    const juce::Array<AppListener*> listeners { &listener };

    juce::String error, recipeId;
    bool spiceUnknown = false;

    juce::var header;
    auto text = juce::String::createStringFromData (data, (int) size);
    parseRecipe (error, listeners, text, spiceUnknown, recipeId, header, false, false);

    // A second read into the object just filled replaces it whole.
    juce::MemoryInputStream stream (data, size, false);
    parseRecipe (error, listeners, RecipeReader::readHeaderText (stream).value_or (juce::String()), spiceUnknown, recipeId, header, true, false);

    return 0;
}
