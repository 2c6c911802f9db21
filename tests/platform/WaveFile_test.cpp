/*
 * Tests WaveFile against files that waveBytes builds from a WaveSpec and writes into a TempDir. A
 * file must first open, then report its format() and dataBytes(), and then hand out the sample
 * bytes through repeated read() calls. The tests cover the encodings that are accepted, the files
 * that are refused with a non-empty error(), the skipping of foreign chunks along with their pad
 * byte, and the trimming of a data size that claims more bytes than the file holds to whole
 * frames.
 */
#include "platform/WaveFile.h"

#include "TempDir.h"
#include "WaveBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::WaveFile;
using Encoding = WaveFile::Encoding;

// Reads in pieces of at most `piece` bytes until read returns 0 or less. A negative return fails
// the EXPECT but still ends the loop, so a broken read cannot spin forever.
std::string readAllData(WaveFile& wave, std::size_t piece)
{
    std::string out;
    std::vector<char> buffer(piece);
    for (;;) {
        const ssize_t n = wave.read(buffer.data(), buffer.size());
        EXPECT_GE(n, 0);
        if (n <= 0)
            return out;
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

TEST(WaveFile, ReadsEveryPlayableFormatAndItsSampleBytes)
{
    struct Case { const char* name; WaveSpec spec; Encoding encoding; };
    // A WaveSpec gives the WAVE format code (1 PCM, 3 float, 6 A-law, 7 mu-law), channels, sample
    // rate and bits, and a fifth field that marks the extensible header.
    const Case cases[] = {
        {"pcm 8", {1, 1, 8000, 8}, Encoding::Pcm},
        {"pcm 16 stereo", {1, 2, 44100, 16}, Encoding::Pcm},
        {"pcm 24", {1, 2, 48000, 24}, Encoding::Pcm},
        {"pcm 32", {1, 1, 96000, 32}, Encoding::Pcm},
        {"float 32", {3, 2, 48000, 32}, Encoding::Float},
        {"float 64", {3, 1, 48000, 64}, Encoding::Float},
        {"a-law", {6, 1, 8000, 8}, Encoding::ALaw},
        {"mu-law", {7, 1, 8000, 8}, Encoding::MuLaw},
        {"extensible pcm 24", {1, 6, 48000, 24, true}, Encoding::Pcm},
        {"extensible float", {3, 2, 44100, 32, true}, Encoding::Float},
    };
    TempDir dir;
    // Each case is taken by value so that its data can be filled in here.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // For example, stereo 16-bit gives 2*16/8 = 4 bytes, and extensible six-channel 24-bit
        // gives 18.
        const int frame = c.spec.channels * c.spec.bits / 8;
        // 1001 whole frames, so with a 4-byte frame the data is 4004 bytes. The read size of 999
        // is not a multiple of any frame size here above one byte.
        c.spec.data = samplePattern(static_cast<std::size_t>(frame) * 1001);
        dir.write("a.wav", waveBytes(c.spec));
        WaveFile wave;
        ASSERT_TRUE(wave.open(dir.file("a.wav"))) << wave.error();
        EXPECT_EQ(wave.format().encoding, c.encoding);
        EXPECT_EQ(wave.format().channels, c.spec.channels);
        EXPECT_EQ(wave.format().sampleRate, c.spec.rate);
        EXPECT_EQ(wave.format().bitsPerSample, c.spec.bits);
        EXPECT_EQ(wave.format().blockAlign, frame);
        EXPECT_EQ(wave.dataBytes(), c.spec.data.size());
        EXPECT_EQ(readAllData(wave, 999), c.spec.data);
    }
}

TEST(WaveFile, RefusesWhatItCannotPlayWithAReason)
{
    // Assuming the canonical layout, the 12-byte RIFF header is followed by the format chunk at 12
    // to 35 and the data chunk at 36. Offset 32 lies 12 bytes into the format body.
    WaveSpec pcm16{1, 1, 8000, 16};
    pcm16.data = samplePattern(64);
    const std::string good = waveBytes(pcm16);
    // Every spec made through this lambda gets 60 data bytes, whatever its format.
    auto with = [](WaveSpec s) { s.data = samplePattern(60); return waveBytes(s); };
    std::string badAlign = good;
    badAlign[32] = 3;  // block align 3 for mono 16-bit
    // Cutting bytes 12 to 35 drops the whole format chunk, so the data chunk follows the RIFF
    // header directly.
    std::string dataFirst = good.substr(0, 12) + good.substr(36) ;  // data chunk, no format chunk before it

    // In the GUID case, offset 12+8+24+4 is the fifth byte of the extensible sub-format GUID. This
    // keeps its leading format code while making the rest of the GUID unknown.
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"empty file", ""},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"no chunks", good.substr(0, 12)},
        {"sample data before the format", dataFirst},
        {"ADPCM", with({2, 1, 8000, 4})},
        {"PCM of 12 bits", with({1, 1, 8000, 12})},
        {"float of 16 bits", with({3, 1, 8000, 16})},
        {"mu-law of 16 bits", with({7, 1, 8000, 16})},
        {"no channels", with({1, 0, 8000, 16})},
        {"frame size disagrees", badAlign},
        {"unknown extensible GUID", [&] { std::string b = with({1, 1, 8000, 16, true}); b[12 + 8 + 24 + 4] = 'X'; return b; }()},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("bad.wav", c.bytes);
        WaveFile wave;
        EXPECT_FALSE(wave.open(dir.file("bad.wav")));
        EXPECT_FALSE(wave.error().empty());
    }
    WaveFile missing;
    EXPECT_FALSE(missing.open(dir.file("none.wav")));
    // The message for a missing file carries the system's "No such file" text. For a folder, only
    // the refusal itself is checked.
    EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
    WaveFile folder;
    EXPECT_FALSE(folder.open(dir.path()));
}

TEST(WaveFile, SkipsOtherChunksWithTheirPaddingAndCutsADataSizeThatOverstates)
{
    // Stereo 16-bit gives a 4-byte frame, so 400 bytes is 100 frames.
    WaveSpec s{1, 2, 8000, 16};
    s.data = samplePattern(400);
    std::string bytes = waveBytes(s);
    // A three-byte "LIST" chunk (padded to four) between format and data.
    const std::string list = std::string("LIST\x03\x00\x00\x00" "abc\0", 12);
    // Offset 36 is right after the format chunk. The reader must step over 3 bytes plus one pad
    // byte to find the data header.
    bytes.insert(12 + 8 + 16, list);
    TempDir dir;
    dir.write("list.wav", bytes);
    WaveFile wave;
    ASSERT_TRUE(wave.open(dir.file("list.wav"))) << wave.error();
    EXPECT_EQ(readAllData(wave, 128), s.data);

    // A recorder that died: the header claims more than is there, and the
    // last frame is cut in half. Only whole frames that exist are played.
    std::string cut = waveBytes(s).substr(0, 44 + 302);
    // Bytes 40 to 43 hold the data chunk's size in little-endian order, here set to 0x7FFFFFFF.
    cut[40] = '\xFF';
    cut[41] = '\xFF';
    cut[42] = '\xFF';
    cut[43] = '\x7F';
    dir.write("cut.wav", cut);
    WaveFile truncated;
    ASSERT_TRUE(truncated.open(dir.file("cut.wav"))) << truncated.error();
    EXPECT_EQ(truncated.dataBytes(), 300u);
    EXPECT_EQ(readAllData(truncated, 64), s.data.substr(0, 300));
}

} // namespace
