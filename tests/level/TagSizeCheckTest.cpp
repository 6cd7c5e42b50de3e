#include <gtest/gtest.h>

#include "level/AudioTags.h"
#include "level/TagSizeCheck.h"
#include "tests/level/LevelTestSupport.h"
#include "tests/level/TagFixtures.h"

using namespace TagFixtures;

namespace
{
    constexpr juce::int64 mib = 1024 * 1024;
    // The table's files are scaled to a cap of 1 MiB, so that they stay small.
    constexpr juce::int64 cap = mib;

    juce::int64 measured (const juce::MemoryBlock& file)
    {
        juce::MemoryInputStream in (file, false);
        return TagSizeCheck::tagBytes (in, cap);
    }

    juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryOutputStream out;
        for (auto& p : parts)
            out.write (p.getData(), p.getSize());
        return out.getMemoryBlock();
    }

    juce::MemoryBlock zeros (juce::int64 n)     { juce::MemoryBlock b ((size_t) n, true); return b; }

    juce::MemoryBlock flacBlock (int type, juce::int64 length, bool last)
    {
        juce::MemoryOutputStream out;
        out.writeByte ((char) ((last ? 0x80 : 0) | type));
        for (int shift : { 16, 8, 0 })
            out.writeByte ((char) ((length >> shift) & 0xff));
        out.write (zeros (length).getData(), (size_t) length);
        return out.getMemoryBlock();
    }

    // Ogg pages carrying packets of the given sizes, each page full before the next.
    juce::MemoryBlock oggPages (std::initializer_list<juce::int64> packets)
    {
        std::vector<int> laces;
        for (auto size : packets)
        {
            for (; size >= 255; size -= 255)
                laces.push_back (255);
            laces.push_back ((int) size);
        }
        juce::MemoryOutputStream out;
        for (size_t first = 0; first < laces.size(); first += 255)
        {
            const auto count = juce::jmin ((size_t) 255, laces.size() - first);
            out.write ("OggS", 4);
            out.write (zeros (22).getData(), 22);
            out.writeByte ((char) count);
            int body = 0;
            for (size_t i = first; i < first + count; ++i)
            {
                out.writeByte ((char) laces[i]);
                body += laces[i];
            }
            out.write (zeros (body).getData(), (size_t) body);
        }
        return out.getMemoryBlock();
    }

    juce::MemoryBlock atom (const char* name, const juce::MemoryBlock& body)
    {
        juce::MemoryOutputStream out;
        be32 (out, (juce::uint32) (8 + body.getSize()));
        out.write (name, 4);
        out.write (body.getData(), body.getSize());
        return out.getMemoryBlock();
    }

    juce::MemoryBlock riffChunk (const char* id, const juce::MemoryBlock& body)
    {
        juce::MemoryOutputStream out;
        out.write (id, 4);
        out.writeInt ((int) body.getSize());
        out.write (body.getData(), body.getSize());
        if (body.getSize() % 2 != 0)
            out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock text (const char* s)     { return juce::MemoryBlock (s, strlen (s)); }
}

// Each kind of tag structure is measured from the sizes it declares, compressed
// ID3 frames by what they really inflate to, before a tag reader sees it; the
// count stops at the cap, so a hostile file costs no more than the cap. (The
// copies use a cap of 16 MB: AudioTags::maxTagBytes.)
TEST (TagSizeCheck, MeasuresEveryTagStructureAgainstTheCap)
{
    const auto bomb = deflatedZeros (400 * mib);      // 400 MiB of zeros in about 400 KB
    ASSERT_LT (bomb.getSize(), 1u * (size_t) mib);

    Id3v24 plain;
    plain.text ("TIT2", juce::String::fromUTF8 ("Gândul"));
    plain.compressed ("TXXX", deflatedZeros (1000), 1000);

    Id3v24 hostile;
    hostile.text ("TIT2", "x");
    for (int i = 0; i < 3; ++i)
        hostile.compressed ("TXXX", bomb, (juce::uint32) (400 * mib));   // the indicator cannot hold it: it wraps

    Id3v24 lying;
    lying.compressed ("TXXX", bomb, 1000);

    Id3v24 declared;
    declared.compressed ("TXXX", deflatedZeros (10), 2 * mib);

    juce::MemoryOutputStream tooLong;
    tooLong.write ("ID3\x04\x00\x00", 6);
    synchsafe (tooLong, 100 * mib);   // more than the file holds

    juce::MemoryBlock deep = atom ("ilst", {});
    for (int i = 0; i < 100; ++i)
        deep = atom ("moov", deep);

    juce::MemoryOutputStream ape;
    ape.write ("APETAGEX", 8);
    ape.writeInt (2000);
    ape.writeInt (1024 * 1024 * 1024);
    ape.writeInt (1);
    ape.write (zeros (12).getData(), 12);

    struct Case { const char* name; juce::MemoryBlock file; bool fits; };
    const std::vector<Case> cases {
        { "MP3, ID3v2.4 text and a small compressed frame", join ({ plain.bytes(), zeros (4000) }), true },
        { "MP3, three compressed frames of 400 MiB each", join ({ hostile.bytes(), zeros (4000) }), false },
        { "MP3, a compressed frame that says 1000 bytes", join ({ lying.bytes(), zeros (4000) }), false },
        { "MP3, a compressed frame declaring 2 MiB", join ({ declared.bytes(), zeros (4000) }), false },
        { "MP3, a tag declaring 100 MiB", join ({ tooLong.getMemoryBlock(), zeros (4000) }), false },
        { "MP3, an APE tag of a billion items", join ({ zeros (4000), ape.getMemoryBlock() }), false },
        { "FLAC, a 500 KB picture", join ({ text ("fLaC"), flacBlock (0, 34, false), flacBlock (6, 500000, true) }), true },
        { "FLAC, two 600 KiB blocks", join ({ text ("fLaC"), flacBlock (0, 34, false), flacBlock (1, 600 * 1024, false),
                                              flacBlock (1, 600 * 1024, true) }), false },
        { "FLAC after an ID3v2 tag", join ({ hostile.bytes(), text ("fLaC"), flacBlock (0, 34, true) }), false },
        { "Ogg, a comment packet of 60 KB", oggPages ({ 30, 60000, 4000 }), true },
        { "Ogg, a comment packet of 1.1 MiB", oggPages ({ 30, 1100 * 1024, 4000 }), false },
        { "MP4, a tag list item of 1.1 MiB", join ({ atom ("ftyp", text ("M4A ")),
                                                    atom ("moov", atom ("udta", atom ("meta", join ({ zeros (4), atom ("ilst",
                                                        atom ("covr", zeros (1100 * 1024))) })))) }), false },
        { "MP4, atoms nested 100 deep", join ({ atom ("ftyp", text ("M4A ")), deep }), false },
        { "MP4, a usual tag list", join ({ atom ("ftyp", text ("M4A ")), atom ("moov", atom ("udta", atom ("meta",
                                            join ({ zeros (4), atom ("ilst", atom ("\xa9nam", zeros (40))) }))))}), true },
        { "WAV, an ID3 chunk with a compressed frame that says 1000 bytes", join ({ text ("RIFF"), zeros (4), text ("WAVE"), riffChunk ("fmt ", zeros (16)),
                                                            riffChunk ("id3 ", lying.bytes()) }), false },
        { "WAV, a LIST chunk of 2 MiB", join ({ text ("RIFF"), zeros (4), text ("WAVE"), riffChunk ("LIST", zeros (2 * mib)) }), false },
        { "WAV, an INFO list", join ({ text ("RIFF"), zeros (4), text ("WAVE"), riffChunk ("LIST", zeros (200)),
                                       riffChunk ("data", zeros (4000)) }), true },
    };

    for (const auto& c : cases)
    {
        const auto bytes = measured (c.file);
        EXPECT_EQ (bytes <= cap, c.fits) << c.name << ": " << bytes;
        EXPECT_GT (bytes, 0) << c.name;
    }
}

// A file whose tags are over the cap is still written, without tags, and says so;
// one with tags has them copied.
TEST (TagSizeCheck, TagsOverTheCapAreLeftOutOfTheCopy)
{
    LevelTest::Fixture fixture;
    LevelTest::Signal s (2, 44100.0);
    s.appendSine (1000.0, 1.0, LevelTest::same (2, -20.0));
    const auto wav = fixture.file ("plain.wav");
    ASSERT_TRUE (LevelTest::writeFile (wav, s));

    juce::MemoryBlock audio;
    ASSERT_TRUE (wav.loadFileAsData (audio));

    Id3v24 hostile;
    hostile.text ("TIT2", "Bomb");
    hostile.compressed ("TXXX", deflatedZeros (64 * mib), 100);
    Id3v24 usual;
    usual.text ("TIT2", juce::String::fromUTF8 ("Gândul"));

    for (auto [tag, expected] : std::vector<std::pair<juce::MemoryBlock, const char*>> { { hostile.bytes(), "left out" },
                                                                                        { usual.bytes(), "copied" } })
    {
        SCOPED_TRACE (expected);
        // The tag as the WAV's "id3 " chunk, where TagLib looks for it.
        juce::MemoryOutputStream file;
        file.write (audio.getData(), audio.getSize());
        file.write (riffChunk ("id3 ", tag).getData(), riffChunk ("id3 ", tag).getSize());
        auto bytes = file.getMemoryBlock();
        const auto riffSize = (juce::uint32) bytes.getSize() - 8;
        std::memcpy (static_cast<char*> (bytes.getData()) + 4, &riffSize, 4);
        const auto in = fixture.file ("tagged.wav");
        ASSERT_TRUE (in.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto out = fixture.file ("copy.flac");
        const auto result = fixture.process (in, out, LevelTest::object ({ { "AdjustLevel_NoLimit", -3.0 } }));
        EXPECT_FALSE (result.getDynamicObject()->hasProperty ("error"));
        EXPECT_EQ (result["Output_Tags"].toString(), expected);
        EXPECT_NEAR ((double) result["Output_LUFS"], (double) fixture.analyse (wav)["LUFS"] - 3.0, 0.1);
        EXPECT_EQ (AudioTags::read (out)["TITLE"], juce::String (expected) == "copied" ? juce::String::fromUTF8 ("Gândul") : juce::String());
        EXPECT_EQ (AudioTags::fitsUnderCap (in), juce::String (expected) == "copied");
    }
}
