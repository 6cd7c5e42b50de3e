#pragma once

#include "core/AppListener.h"

#include <optional>

/**
    Reading recipe files and checking their signatures.

    A recipe is one text file: "header=" and a JSON object that ends at the
    first "\n};", then the script. The header names its signer (`chef`),
    carries the signer's public key (`spice`) and an RSA signature (`flavour`)
    over the whole file with the `flavour` value removed.

    Key text (a `spice`, each built-in key, each "-pub" value of the `spices`
    store): base64 of the public exponent's bytes, ":", base64 of the modulus's
    bytes, both least significant byte first.

    Full mode reads the whole file and verifies the signature. Header-only mode
    reads just enough of the file to hold the header and checks only that the
    signature fields are there and that the key is known.

    A recipe must be strictly valid text (UTF-8, or UTF-16 after its
    byte-order mark): overlong forms, surrogates, truncated sequences and zero
    bytes make it unreadable, so the text that was verified is exactly the
    text that runs. Signatures and keys longer than a 4096-bit key's are
    refused before any arithmetic, and every step is linear in the file's
    size, so reading on the message thread never holds the window long.

    Every function here is reentrant, keeps no state and runs on the caller's
    thread; the `spices` store and the built-in keys setting are read anew on
    each call through the listeners given.
*/

/** Reads a file (whole, or header-only) and checks it with parseRecipe. */
void readRecipe (juce::String& error, const juce::Array<AppListener*>& listeners, const juce::File& file,
                 bool& spiceUnknown, juce::String& recipeId, juce::var& header,
                 bool headerOnly, bool builtInKeysOnly);

/**
    Parses and checks a recipe text already in memory.

    error:        empty when every check passed, else the first failure's text.
    spiceUnknown: true only when the `spice` is in no key list.
    recipeId:     header-only mode: the header's `uuid` once the key is known;
                  full mode: the ID sealed in the signature once the key opened
                  it. Untouched when an earlier check failed.
    header:       an object handed in is replaced by the whole parsed header;
                  anything else receives a new object with the twenty header
                  keys (void where absent).
*/
void parseRecipe (juce::String& error, const juce::Array<AppListener*>& listeners, const juce::String& text,
                  bool& spiceUnknown, juce::String& recipeId, juce::var& header,
                  bool headerOnly, bool builtInKeysOnly);

namespace RecipeReader
{
    /** The outcome of reading and checking one recipe. */
    struct Reading
    {
        juce::String error;             // empty when every check passed, else the first failure's text
        bool spiceUnknown = false;      // the `spice` is in no key list
        std::optional<juce::String> recipeId;  // written as parseRecipe describes
        juce::var header;               // the whole parsed header; void when missing or unparsable
        juce::String text;              // the text that passed every check (empty after a failure)

        /** Fills parseRecipe's reference arguments. */
        void writeTo (juce::String& error, bool& spiceUnknown, juce::String& recipeId, juce::var& header) const;
    };

    /** Reads a file strictly (whole, or header-only) and checks it. */
    Reading read (const juce::Array<AppListener*>& listeners, const juce::File& file, bool headerOnly, bool builtInKeysOnly);

    /** Checks a recipe text already in memory. */
    Reading parse (const juce::Array<AppListener*>& listeners, const juce::String& text, bool headerOnly, bool builtInKeysOnly);

    /** The twenty header keys, in the order a new header object holds them. */
    const juce::StringArray& headerKeys();

    /** Reads a stream in 2048-byte chunks until the bytes read contain "\n};"
        or the stream ends; the text up to the end of that "\n};" (or all that
        was read), or nothing when those bytes are not strictly valid UTF-8. */
    std::optional<juce::String> readHeaderText (juce::InputStream& input);

    /** The key texts a recipe may be signed with: the built-in keys, then,
        unless builtInOnly, every "-pub" value of the `spices` store. */
    juce::StringArray getKeyList (const juce::Array<AppListener*>& listeners, bool builtInOnly);

    /** Opens a signature with a public key given as key text: the bytes of the
        opened value, least significant first, as pairs of lower-case hex digits
        (at least twice as many characters as the signature has bytes). Empty
        for a signature with non-ASCII text or longer than a 4096-bit key's, an
        unusable key or one above 4096 bits, or a value not below the modulus. */
    juce::String decryptFlavour (const juce::String& flavour, const juce::String& spice);

    /** The recipe ID from pairs of hex digits; zero pairs are skipped. */
    juce::String decodeRecipeId (const juce::String& hex);

    /** Whether a recipe's `os` text names a system this program runs on
        ("macos" or "linux", ignoring case). */
    bool isSupportedOs (const juce::String& os);

    /** How a recipe header (or a catalogue entry) fits this program: its `os`
        text names a system it runs on (isSupportedOs), and its `core_version`
        is no newer than coreVersion. Both are judged, so a caller that refuses
        for either reports the os first, and one that cares only for the
        version can ask for it alone. */
    struct Compatibility
    {
        juce::String os;                    // the header's texts, for messages
        juce::String coreVersion;
        bool osSupported = false;
        bool coreVersionSupported = false;

        bool isCompatible() const noexcept  { return osSupported && coreVersionSupported; }
    };

    Compatibility checkCompatibility (const juce::var& header);
}
