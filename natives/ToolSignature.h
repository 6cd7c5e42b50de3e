#pragma once

#include <juce_core/juce_core.h>

/**
    The fingerprint of one version of a tool file, and the table of known
    tools (cmd_hashes.table in the data folder) that keeps them between runs.

    A fingerprint is three fields joined by ":": the MD5 of what one read of at
    most 2048 bytes from the start of the file delivers (empty when the file
    cannot be opened, the digest of no bytes when the read fails), the last
    modification time in milliseconds since 1970 (to the millisecond: a touch
    that keeps the second still changes it), and the size in bytes; time and
    size are 0 when the file's status cannot be read.

    The table is UTF-8 text, one "fingerprint,full path" line per tool, each
    ended by CR LF. No fingerprint contains ",", so the first "," separates the
    fields even in paths with commas. Thread: any; nothing is shared.
*/
namespace ToolSignature
{
    /** "cmd_hashes.table" */
    extern const char* const tableFileName;

    /** The fingerprint of the file at this path. */
    juce::String of (const juce::File& tool);

    /** Reads table text: lines split at CR, LF or CR LF; a line with an empty field is
        skipped; a later line for the same path wins. */
    void parseTable (const juce::String& text, juce::HashMap<juce::String, juce::String>& fingerprints);

    /** Table text of every entry whose path and fingerprint are both non-empty (and whose
        path holds no line break, which would break the line format). */
    juce::String tableText (const juce::HashMap<juce::String, juce::String>& fingerprints);

    /** Replaces the table file whole (a temporary file moved over it); false when it
        could not be written. */
    bool writeTable (const juce::File& tableFile, const juce::HashMap<juce::String, juce::String>& fingerprints);
}
