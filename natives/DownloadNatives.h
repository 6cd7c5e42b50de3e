#pragma once

#include "natives/NativeCall.h"

/**
    The natives that fetch from the web for a script. Both do nothing (false,
    no request) while the job is offline, and both treat an HTTP status
    outside 200-299 as a failure, so an error page is never taken for the
    content.

    openUrl (1: address; 2: body text): the answer's body as text, whatever its
    HTTP status (a web API's error text included), as a POST with the body when
    the body is not empty, else as a GET; empty when no whole answer came.

    downloadFile (1: target path; 2: address; 3: body text) is
    Helpers::DownloadFile: always a POST, 10000 ms connection time-out, at
    most 10 redirects. The answer streams into a temporary file beside the
    target, which is moved into place only when the whole answer arrived, and
    never over an existing item: a failed, cut-off or cancelled download
    leaves nothing behind. The result is the byte count (64-bit); false when
    offline, when the target exists, is relative or a control file of the data
    folder, when its folder cannot be made, or when the request failed; 0 when
    the file could not be written. A chunked answer without its last chunk
    was cut off.

    Cancel and quitting end either request at once (a watching thread,
    StreamWatch, cancels the stream), also while it connects or waits for a
    slow server: openUrl then answers the empty text, downloadFile false.

    Threads: the thread that runs the script, blocked for the whole transfer.
*/
namespace DownloadNatives
{
    juce::var openUrl (Helpers&, const juce::var::NativeFunctionArgs&);
    juce::var downloadFile (Helpers&, const juce::var::NativeFunctionArgs&);
}
