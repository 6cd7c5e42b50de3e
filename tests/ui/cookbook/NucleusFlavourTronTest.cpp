/*
 * Tests NucleusFlavourTron's handling of recipe pictures and RecipeAsset's helpers. A preview test
 * selects a recipe whose header names an asset, queues that asset on the pane and then calls
 * timerCallback by hand. The pane's loader thread fetches the asset from the loopback server or
 * reads it from disk, then decodes and scales it. It writes the picture as JPEG under the content
 * folder, in a child named for the recipe, and the picture is shown at a later tick. Other tests
 * check the scaled sizes, reading sizes from headers only, refusals of bad input and the painting
 * of the hint.
 */
#include <atomic>

#include "tests/ui/cookbook/CookbookFixture.h"
#include "tests/ui/main/RenderProbe.h"
#include "ui/cookbook/NucleusFlavourTron.h"
#include "ui/cookbook/RecipeAsset.h"
#include "tests/support/TestTime.h"

namespace
{
    // Encodes a solid image of the given size and colour in the given format, so the server and
    // the files hold real picture bytes.
    juce::MemoryBlock encoded (int w, int h, juce::ImageFileFormat&& format, juce::Colour colour = juce::Colours::orange)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics (image).fillAll (colour);
        juce::MemoryOutputStream out;
        format.writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    // Wraps bytes as a server answer labelled image/png; the tests here only pass PNG bytes to it.
    LoopbackHttpServer::Response imageResponse (const juce::MemoryBlock& bytes)
    {
        LoopbackHttpServer::Response r;
        r.body = bytes;
        r.contentType = "image/png";
        return r;
    }

    // A stored asset counts as JPEG when its first two bytes are the JPEG start marker 0xFF 0xD8,
    // whatever its .png name says.
    bool isJpeg (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes.getSize() > 2 && (juce::uint8) bytes[0] == 0xff && (juce::uint8) bytes[1] == 0xd8;
    }

    struct PreviewTest : public CookbookFixture
    {
        // Made fresh for each test; TearDown destroys it before the fixture clears the maker
        // address and deletes the folders.
        std::unique_ptr<NucleusFlavourTron> pane = std::make_unique<NucleusFlavourTron>();

        void SetUp() override
        {
            CookbookFixture::SetUp();
            pane->stopTimer();   // the test drives the ticks
            pane->appListeners.add (&app);
            // The pane's own online check always reports reachable; the offline case is set
            // through app.offline instead.
            pane->onlineTest = [] { return true; };
        }

        void TearDown() override
        {
            pane.reset();
            CookbookFixture::TearDown();
        }

        /** Selects a recipe (as the application does) and queues its asset. */
        juce::File select (const juce::String& name, const juce::String& asset)
        {
            // The name, title and ID are one text, and the asset address goes into the header's
            // asset member.
            const auto file = listed (name, name, name, "1", "\"asset\":\"" + asset + "\"");
            // Set before queueing: the RequestsServedByOneRun test shows that each queued request
            // keeps the recipe that was selected when it was queued.
            app.recipePath = file.getFullPathName();
            pane->queueRequest (asset);
            return file;
        }

        juce::File assetOf (const juce::String& name) const     { return content.getChildFile (name).getChildFile ("asset.png"); }

        /** Ticks until the loader has ended and every result is shown. */
        void serveAll()
        {
            // The bound is 20 s stretched by TestTime, so a stalled loader fails the test instead
            // of hanging it.
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) TestTime::ms (20000);
            do
            {
                pane->timerCallback();
                juce::Thread::sleep (5);
            }
            // Stops only when the loader thread has ended and no requests or results wait; the
            // tick after the loop shows a result that arrived during the last sleep.
            while ((pane->isThreadRunning() || pane->getNumPendingRequests() > 0 || pane->getNumPendingResults() > 0)
                   && juce::Time::getMillisecondCounter() < end);
            pane->timerCallback();
        }
    };
}

TEST (RecipeAssetScaling, TheShorterSideEndsNearAThousandPixels)
{
    // For example, 1500 x 1200 is not halved but scaled by 1000/1200 to 1250 x 1000, while 1000 x
    // 5000 already has a shorter side of 1000 and stays as it is.
    const struct { int w, h, ew, eh; } cases[] = {
        { 4000, 3000, 1333, 1000 },      // halved to 2000 x 1500, then by 2/3
        { 3000, 4000, 1000, 1333 },
        { 1500, 1200, 1250, 1000 },
        { 800, 600, 800, 600 },          // small enough already
        { 1000, 5000, 1000, 5000 },
    };

    for (auto& c : cases)
    {
        const auto scaled = RecipeAsset::scaleDown (juce::Image (juce::Image::RGB, c.w, c.h, true));
        EXPECT_EQ (scaled.getWidth(), c.ew) << c.w << "x" << c.h;
        EXPECT_EQ (scaled.getHeight(), c.eh) << c.w << "x" << c.h;
    }
}

TEST (RecipeAssetDecoding, SizesAreReadFromTheHeaderAndTooManyPixelsAreNeverDecoded)
{
    const auto png = encoded (64, 48, juce::PNGImageFormat());
    const auto jpeg = encoded (64, 48, juce::JPEGImageFormat());
    // A hand-made GIF header: after the six-byte signature come the width and height as
    // little-endian 16-bit values, 64 and 48. No pixel data follows, so this only checks that
    // peekSize reads the header.
    const auto gif = juce::MemoryBlock ("GIF89a\x40\x00\x30\x00", 10);

    for (auto* bytes : { &png, &jpeg, &gif })
    {
        const auto size = RecipeAsset::peekSize (bytes->getData(), bytes->getSize());
        ASSERT_TRUE (size.has_value());
        EXPECT_EQ (*size, juce::Point<int> (64, 48));
    }
    EXPECT_TRUE (RecipeAsset::decode (png).isValid());
    EXPECT_TRUE (RecipeAsset::decode (jpeg).isValid());

    // A PNG header that claims 20000 x 20000 pixels is refused before the decoder allocates.
    auto huge = png;
    // In a PNG the width and height are 32-bit big-endian values at offsets 16 and 20; writing
    // 0x00004e20 into both makes each one 20000.
    for (int i : { 16, 20 })
    {
        huge[i] = 0; huge[i + 1] = 0; huge[i + 2] = (char) 0x4e; huge[i + 3] = (char) 0x20;
    }
    EXPECT_EQ (*RecipeAsset::peekSize (huge.getData(), huge.getSize()), juce::Point<int> (20000, 20000));
    EXPECT_FALSE (RecipeAsset::decode (huge).isValid());

    // Bytes that match no picture format decode to an invalid image.
    EXPECT_FALSE (RecipeAsset::decode (juce::MemoryBlock ("#!/bin/sh\nrm -rf ~\n", 19)).isValid());
    // A JPEG start marker with no frame header after it gives no size.
    EXPECT_FALSE (RecipeAsset::peekSize ("\xff\xd8\xff", 3).has_value());
}

TEST_F (PreviewTest, ADownloadedAssetIsScaledStoredAsJpegAndShown)
{
    // The 4000 x 3000 picture should be stored as 1333 x 1000 and the 800 x 600 one unchanged, as
    // in the scaling test.
    server.setResponse ("/big.png", imageResponse (encoded (4000, 3000, juce::PNGImageFormat())));
    server.setResponse ("/small.png", imageResponse (encoded (800, 600, juce::PNGImageFormat())));

    select ("big", server.baseUrl() + "/big.png");
    serveAll();
    EXPECT_TRUE (isJpeg (assetOf ("big")));
    const auto stored = juce::ImageFileFormat::loadFrom (assetOf ("big"));
    EXPECT_EQ (stored.getBounds(), juce::Rectangle<int> (1333, 1000));
    EXPECT_EQ (pane->getDisplayImage().getBounds(), juce::Rectangle<int> (1333, 1000));

    select ("small", server.baseUrl() + "/small.png");
    serveAll();
    EXPECT_TRUE (isJpeg (assetOf ("small")));
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (assetOf ("small")).getBounds(), juce::Rectangle<int> (800, 600));

    // Selected again: the stored copy is shown at the next tick, without the loader.
    server.clearRequests();
    select ("big", server.baseUrl() + "/big.png");
    pane->timerCallback();
    EXPECT_FALSE (pane->isThreadRunning());
    EXPECT_EQ (pane->getDisplayImage().getWidth(), 1333);
    EXPECT_TRUE (server.requests().isEmpty());

    const auto painted = RenderProbe::draw (600, 400, "preview-pane-image", [&] (juce::Graphics& g)
    {
        // Five palette colours; showHint is off, so only the picture is painted.
        pane->palette = { juce::Colours::black, juce::Colours::grey, juce::Colours::blue, juce::Colours::white, juce::Colours::white };
        pane->showHint = false;
        pane->setSize (600, 400);
        pane->paint (g);
    });
    // More than 10000 of the 240000 pixels of the 600 x 400 pane must count as inked at threshold
    // 250.
    EXPECT_GT (RenderProbe::countInked (painted, painted.getBounds(), 250), 10000);
}

TEST_F (PreviewTest, OfflineFailedOrMissingAssetsShowNoPicture)
{
    server.setResponse ("/broken.png", LoopbackHttpServer::Response::text ("no image here"));

    // While offline the queued download is never sent: the server records no request at all.
    app.offline = true;
    select ("offline", server.baseUrl() + "/x.png");
    serveAll();
    EXPECT_FALSE (pane->getDisplayImage().isValid());
    EXPECT_TRUE (server.requests().isEmpty());

    app.offline = false;
    // No response is set for /missing.png; the test expects no stored file and the download
    // failure in the log.
    select ("missing", server.baseUrl() + "/missing.png");
    serveAll();
    EXPECT_FALSE (pane->getDisplayImage().isValid());
    EXPECT_FALSE (assetOf ("missing").exists());
    EXPECT_TRUE (app.logLines().contains ("download recipe asset failed !"));

    // A text body under an image address: nothing decodes, so nothing is stored.
    select ("broken", server.baseUrl() + "/broken.png");
    serveAll();
    EXPECT_FALSE (pane->getDisplayImage().isValid());
    EXPECT_FALSE (assetOf ("broken").exists());

    // More than 32 MB is not taken, whatever it holds.
    LoopbackHttpServer::Response huge;
    // One zero byte over RecipeAsset::maxBytes; the log is cleared first, so exactly one failure
    // line is expected.
    huge.body.setSize ((size_t) RecipeAsset::maxBytes + 1, true);
    server.setResponse ("/huge.png", huge);
    app.clear();
    select ("huge", server.baseUrl() + "/huge.png");
    serveAll();
    EXPECT_FALSE (assetOf ("huge").exists());
    EXPECT_EQ (app.logLines(), juce::StringArray ("download recipe asset failed !"));

    // An empty asset address shows no picture either.
    select ("none", "");
    serveAll();
    EXPECT_FALSE (pane->getDisplayImage().isValid());
}

TEST_F (PreviewTest, ALocalAssetMustLieInTheRecipesOrContentFolderAndIsWrittenAnew)
{
    // Trailing bytes after the picture do not travel into the stored copy.
    auto bytes = encoded (40, 30, juce::PNGImageFormat());
    // The stored copy is a re-encoded JPEG rather than the file's own bytes, which is why this
    // appended text cannot reach it.
    bytes.append ("TRAILING-PAYLOAD", 16);
    const auto inside = recipes.getChildFile ("pictures/inside.png");
    inside.getParentDirectory().createDirectory();
    inside.replaceWithData (bytes.getData(), bytes.getSize());

    select ("local", inside.getFullPathName());
    serveAll();
    ASSERT_TRUE (assetOf ("local").existsAsFile());
    // At 40 x 30 the picture is below the scaling limit, so it is shown at its own size.
    EXPECT_EQ (pane->getDisplayImage().getBounds(), juce::Rectangle<int> (40, 30));
    EXPECT_FALSE (assetOf ("local").loadFileAsString().contains ("TRAILING-PAYLOAD"));

    // Outside, directly or through a link inside: refused, nothing stored.
    const auto outside = root.getChildFile ("elsewhere/secret.png");
    outside.getParentDirectory().createDirectory();
    outside.replaceWithData (bytes.getData(), bytes.getSize());
    const auto link = recipes.getChildFile ("link.png");
    // A link inside the recipes folder that points outside it; the refusal log names the link's
    // own path, so the check looks past the link to its target.
    ASSERT_TRUE (outside.createSymbolicLink (link, true));

    for (auto* path : { &outside, &link })
    {
        // Cleared for each path, so that each refusal logs exactly one line.
        app.clear();
        select ("refused", path->getFullPathName());
        serveAll();
        EXPECT_FALSE (assetOf ("refused").exists()) << path->getFullPathName();
        EXPECT_FALSE (pane->getDisplayImage().isValid());
        EXPECT_EQ (app.logLines(), juce::StringArray ("recipe asset refused, it is not in the recipes or content folder: "
                                                      + path->getFullPathName()));
    }
}

TEST_F (PreviewTest, RequestsServedByOneRunKeepTheirOwnRecipesAssetFile)
{
    server.setResponse ("/wide.png", imageResponse (encoded (300, 200, juce::PNGImageFormat())));
    server.setResponse ("/tall.png", imageResponse (encoded (200, 300, juce::PNGImageFormat())));

    select ("first", server.baseUrl() + "/wide.png");
    select ("second", server.baseUrl() + "/tall.png");
    select ("third", server.baseUrl() + "/wide.png");
    select ("fourth", server.baseUrl() + "/tall.png");     // the queue holds three: dropped
    EXPECT_EQ (pane->getNumPendingRequests(), 3);

    serveAll();
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (assetOf ("first")).getBounds(), juce::Rectangle<int> (300, 200));
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (assetOf ("second")).getBounds(), juce::Rectangle<int> (200, 300));
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (assetOf ("third")).getBounds(), juce::Rectangle<int> (300, 200));
    EXPECT_FALSE (assetOf ("fourth").exists());
    // The pane shows the last result served, third's 300 x 200 picture; fourth's request never
    // entered the queue.
    EXPECT_EQ (pane->getDisplayImage().getBounds(), juce::Rectangle<int> (300, 200));
}

TEST_F (PreviewTest, ThePaneDestroyedMidDownloadStopsItsLoaderAtOnce)
{
    // The server's thread may still be waking from the wait when the test ends,
    // so the events are shared with the handler rather than on this stack.
    auto arrived = std::make_shared<juce::WaitableEvent>(), release = std::make_shared<juce::WaitableEvent>();
    auto answered = std::make_shared<std::atomic<bool>> (false);
    // The handler holds the server thread on release for up to 120 s after signalling that the
    // request arrived; /time/ answers 1 and every other path gets 404.
    server.setHandler ([arrived, release, answered] (const LoopbackHttpServer::Request& r)
    {
        if (r.path == "/slow.png")
        {
            arrived->signal();
            release->wait (120000);
            *answered = true;
        }
        return r.path == "/time/" ? LoopbackHttpServer::Response::text ("1") : LoopbackHttpServer::Response::text ("", 404);
    });

    select ("slow", server.baseUrl() + "/slow.png");
    // One tick starts the loader for the queued request.
    pane->timerCallback();
    ASSERT_TRUE (pane->isThreadRunning());
    ASSERT_TRUE (arrived->wait (TestTime::ms (20000)));

    // The server holds the answer back until the pane is gone: the destructor does not wait for it.
    pane.reset();
    // answered is still false: reset returned while the server thread was still held on release.
    EXPECT_FALSE (answered->load());
    release->signal();
    EXPECT_FALSE (assetOf ("slow").exists());
}

TEST (PreviewHint, InstructionsElseDescriptionElseTheHintWhileTheListIsEmpty)
{
    // A pane with nothing queued; showHint starts true, so the hint is painted.
    NucleusFlavourTron pane;
    pane.stopTimer();
    pane.setSize (600, 400);
    pane.palette = { juce::Colours::black, juce::Colours::grey, juce::Colours::blue, juce::Colours::white, juce::Colours::red };

    auto render = [&pane] (const char* name) { return RenderProbe::render (pane, name); };

    const auto hint = render ("preview-hint");
    // The pixel at (135, 135) must be the fifth palette colour, red, at alpha 0xb2. The text area
    // beside it must hold more than 50 inked pixels, and the strip left of x 120 none.
    EXPECT_TRUE (RenderProbe::near (hint.getPixelAt (135, 135), juce::Colours::red.withAlpha ((juce::uint8) 0xb2)));
    EXPECT_GT (RenderProbe::countInked (hint, { 145, 145, 310, 110 }, 250), 50);
    EXPECT_EQ (RenderProbe::countInked (hint, { 0, 0, 120, 400 }, 1), 0);

    pane.showHint = false;
    // With showHint false, nothing on the whole pane is inked, even at threshold 1.
    EXPECT_EQ (RenderProbe::countInked (render ("preview-no-hint"), { 0, 0, 600, 400 }, 1), 0);
}
