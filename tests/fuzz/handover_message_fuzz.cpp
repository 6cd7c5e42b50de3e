// Feeds arbitrary bytes to the hand-over message decoder, as a local client
// could send them to the running instance's socket.
#include "app/SingleInstance.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::StringArray arguments;

    if (SingleInstance::decode (data, size, arguments))
        SingleInstance::encode (arguments);     // what decodes can be sent on

    return 0;
}
