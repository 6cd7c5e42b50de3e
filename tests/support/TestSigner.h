#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/**
    Signs recipe texts with the project's signing tool and a throw-away key
    made by `openssl genrsa` (PKCS#1). Each signer makes its own key in its
    own temporary folder, which it deletes.
*/
class TestSigner
{
public:
    explicit TestSigner (const juce::StringArray& genrsaOptions = {})
    {
        folder.createDirectory();
        auto pem = folder.getChildFile ("key.pem");

        juce::StringArray command { "openssl", "genrsa", "-traditional", "-out", pem.getFullPathName() };
        command.addArray (genrsaOptions);
        command.add ("2048");

        juce::String output;

        if (! run (command, output) || ! pem.existsAsFile())
            ADD_FAILURE() << "openssl genrsa: " << output;

        if (! run ({ CUVANTREL_RECIPE_SIGN_PATH, "--key", pem.getFullPathName(), "--print-spice" }, output))
            ADD_FAILURE() << "recipe_sign --print-spice: " << output;

        spice = output.trim();
    }

    ~TestSigner() { folder.deleteRecursively(); }

    /** The public key in key text form. */
    juce::String spice;

    /** The tool's output for a recipe text, or an empty text when it failed. */
    juce::String sign (const juce::String& text, const juce::String& chef,
                       const juce::String& uuid = "0123456789abcdef0123456789abcdef",
                       juce::int64 time = 1700000000) const
    {
        auto in = folder.getNonexistentChildFile ("in", ".recipe");
        auto out = folder.getNonexistentChildFile ("out", ".recipe");
        in.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());

        juce::String output;

        if (! run ({ CUVANTREL_RECIPE_SIGN_PATH, "--key", folder.getChildFile ("key.pem").getFullPathName(),
                     "--chef", chef, "--uuid", uuid, "--time", juce::String (time),
                     in.getFullPathName(), out.getFullPathName() }, output))
            ADD_FAILURE() << "recipe_sign: " << output;

        juce::MemoryBlock bytes;
        out.loadFileAsData (bytes);
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    }

    /** Runs a command to its end; true when it exited with 0. */
    static bool run (const juce::StringArray& command, juce::String& output)
    {
        juce::ChildProcess process;

        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            output = "cannot start " + command[0];
            return false;
        }

        output = process.readAllProcessOutput();
        return process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
    }

private:
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("cuvantrel-signer-" + juce::Uuid().toString()) };
};
