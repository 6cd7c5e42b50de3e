#pragma once

#include "core/AppListener.h"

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
    /** The twenty header keys, in the order a new header object holds them. */
    const juce::StringArray& headerKeys();

    /** The text itself when it is well-formed UTF-8, else a copy in which
        every byte that starts no well-formed sequence is U+FFFD. JUCE's string
        operations may step past the end of a malformed sequence, so recipe
        texts from files pass through here before anything else. */
    juce::String withValidUtf8 (const juce::String& text);

    /** Reads a stream in 2048-byte chunks until the bytes read contain "\n};"
        or the stream ends, and decodes what was read as UTF-8 once (through
        withValidUtf8). */
    juce::String readHeaderText (juce::InputStream& input);

    /** The key texts a recipe may be signed with: the built-in keys, then,
        unless builtInOnly, every "-pub" value of the `spices` store. */
    juce::StringArray getKeyList (const juce::Array<AppListener*>& listeners, bool builtInOnly);

    /** RFC 4648 base64, read up to the first "=" or character outside the alphabet. */
    juce::MemoryBlock decodeBase64 (const juce::String& text);

    /** Opens a signature with a public key given as key text: the bytes of the
        opened value, least significant first, as pairs of lower-case hex digits
        (at least twice as many characters as the signature has bytes). Empty
        for a signature with non-ASCII text, an unusable key, or a value not
        below the modulus. */
    juce::String decryptFlavour (const juce::String& flavour, const juce::String& spice);

    /** The recipe ID from pairs of hex digits; zero pairs are skipped. */
    juce::String decodeRecipeId (const juce::String& hex);

    /** Whether a recipe's `os` text names a system this program runs on
        ("macos" or "linux", ignoring case). */
    bool isSupportedOs (const juce::String& os);
}
