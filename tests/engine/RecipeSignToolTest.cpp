/*
 * Runs openssl to make one RSA key and rewrite it in the traditional form, then checks that the
 * signing tool's --print-spice output is the same for both files. The header checks make sure the
 * two encodings really differ before the outputs are compared.
 */
#include <gtest/gtest.h>

#include "tests/support/TestSigner.h"

// The signing tool reads a private key in either PEM form, PKCS#8 and PKCS#1
// (traditional), and gives the same public key text for both.
TEST (RecipeSignTool, ReadsPkcs8AndPkcs1FormsOfOneKeyAlike)
{
    // A Uuid in the folder name keeps repeated or parallel runs from sharing key files.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("cuvantrel-signtool-" + juce::Uuid().toString());
    folder.createDirectory();
    const auto pkcs8 = folder.getChildFile ("key8.pem"), pkcs1 = folder.getChildFile ("key1.pem");

    juce::String output;
    ASSERT_TRUE (TestSigner::run ({ "openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                                    "-out", pkcs8.getFullPathName() }, output)) << output;
    // Converting the same key, rather than generating a second one, is what makes equal outputs
    // the expected result.
    ASSERT_TRUE (TestSigner::run ({ "openssl", "rsa", "-in", pkcs8.getFullPathName(), "-traditional",
                                    "-out", pkcs1.getFullPathName() }, output)) << output;
    ASSERT_TRUE (pkcs8.loadFileAsString().contains ("BEGIN PRIVATE KEY"));
    ASSERT_TRUE (pkcs1.loadFileAsString().contains ("BEGIN RSA PRIVATE KEY"));

    juce::String spice8, spice1;
    ASSERT_TRUE (TestSigner::run ({ CUVANTREL_RECIPE_SIGN_PATH, "--key", pkcs8.getFullPathName(), "--print-spice" }, spice8)) << spice8;
    ASSERT_TRUE (TestSigner::run ({ CUVANTREL_RECIPE_SIGN_PATH, "--key", pkcs1.getFullPathName(), "--print-spice" }, spice1)) << spice1;

    EXPECT_TRUE (spice8.trim().startsWith ("AQAB:"));   // exponent 65537, then the modulus
    EXPECT_EQ (spice8.trim(), spice1.trim());

    // An ASSERT failure returns early and leaves the folder behind.
    folder.deleteRecursively();
}
