#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <unistd.h>

#include "app/AppSettings.h"
#include "app/QuitWatchdog.h"
#include "tests/support/TestTime.h"

namespace
{
    struct QuitWatchdogTest : public ::testing::Test
    {
        juce::File folder = juce::File::createTempFile ("watchdog");

        void SetUp() override       { folder.createDirectory(); }
        void TearDown() override    { folder.deleteRecursively(); }
    };

    // The message thread that never comes back: the watchdog must end the process anyway.
    [[noreturn]] void armAndHang()
    {
        QuitWatchdog::arm();
        for (;;)
            ::pause();
    }
}

TEST_F (QuitWatchdogTest, EndsAStuckProcessWithItsFinalSaveAndOneClosingLine)
{
    const struct { bool closedAlready; const char* logEnds; } cases[] = {
        { false, "earlier line\r\nquit watchdog: the quit took too long, the process ends\r\nclose session\r\n" },
        { true,  "earlier line\r\nclose session\r\n" },   // the normal path wrote it; no second one
    };

    for (auto& c : cases)
    {
        const auto log = folder.getChildFile ("log.txt");
        const auto saved = folder.getChildFile ("saved");
        log.replaceWithText (c.closedAlready ? "earlier line\r\nclose session\r\n" : "earlier line\r\n");
        saved.deleteFile();

        EXPECT_EXIT ({
            QuitWatchdog watchdog (100);
            watchdog.setLogFile (log);
            watchdog.setFinalSave ([saved] { saved.create(); });
            if (c.closedAlready)
                watchdog.sessionClosed();
            armAndHang();
        }, ::testing::ExitedWithCode (0), "");

        EXPECT_EQ (log.loadFileAsString(), c.logEnds) << c.closedAlready;
        EXPECT_TRUE (saved.existsAsFile()) << c.closedAlready;
    }
}

TEST_F (QuitWatchdogTest, ANormalEndStopsItWithoutFiring)
{
    // Armed or not, a watchdog that goes before its deadline leaves the process running.
    for (bool armed : { false, true })
    {
        std::atomic<bool> saved { false };
        {
            QuitWatchdog watchdog (60000);
            watchdog.setFinalSave ([&saved] { saved = true; });
            EXPECT_EQ (QuitWatchdog::getInstance(), &watchdog);
            if (armed)
            {
                // The watchdog's thread reads the arming from its pipe.
                QuitWatchdog::arm();
                EXPECT_TRUE (TestTime::waitFor ([&] { return watchdog.isArmed(); }, 20000));
            }
            else
            {
                EXPECT_FALSE (watchdog.isArmed());
            }
        }
        EXPECT_EQ (QuitWatchdog::getInstance(), nullptr);
        EXPECT_FALSE (saved);
    }

    QuitWatchdog::arm();   // nothing to arm: harmless
}

TEST_F (QuitWatchdogTest, SettingsSnapshotIsWrittenWholeAndNeverWaitsForAHeldLock)
{
    const auto file = folder.getChildFile ("settings.xml");

    {
        AppSettings settings (file);
        EXPECT_TRUE (settings.saveSnapshot (100));           // nothing opened, nothing pending
        EXPECT_FALSE (file.exists());

        settings.set ("userWindowPos", "10 20 700 600");
        settings.set ("weird", "<a b=\"1\">&amp; \"quoted\"</a>");
        EXPECT_TRUE (settings.saveSnapshot (100));

        // Read back as the next session would, and nothing left beside it.
        juce::PropertiesFile reread (file, AppSettings::options());
        EXPECT_EQ (reread.getValue ("userWindowPos"), "10 20 700 600");
        EXPECT_EQ (reread.getValue ("weird"), "<a b=\"1\">&amp; \"quoted\"</a>");
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    }

    // Another thread holds the values' lock and never lets go: the snapshot gives up
    // and the file keeps what it held.
    const auto before = file.loadFileAsString();
    juce::PropertiesFile properties (file, AppSettings::options());
    properties.setValue ("userWindowPos", "changed");

    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&]
    {
        const juce::ScopedLock sl (properties.getLock());
        held = true;
        while (! release)
            juce::Thread::sleep (5);
    });
    EXPECT_TRUE (TestTime::waitFor ([&] { return held.load(); }, 20000, 1));

    EXPECT_FALSE (AppSettings::writeSnapshot (properties, 50));
    EXPECT_EQ (file.loadFileAsString(), before);

    release = true;
    holder.join();
    EXPECT_TRUE (AppSettings::writeSnapshot (properties, 50));
    EXPECT_TRUE (file.loadFileAsString().contains ("changed"));
    properties.setNeedsToBeSaved (false);
}
