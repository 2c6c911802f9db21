/*
 * Checks that SoundPlayer::play hands an audio device exactly the sample bytes of a wave file,
 * whatever its format. It also checks that play fails with a reason naming the unreadable file or
 * the absent device, and that it returns Stopped soon after its callback asks. The callback gets
 * the wait play wants and answers whether to stop. AlsaSink is built before each play, and its
 * captured() is the only view of what reached the default device.
 */
#include "platform/SoundPlayer.h"

#include "AlsaSink.h"
#include "TempDir.h"
#include "WaveBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using platform::SoundPlayer;
using Result = SoundPlayer::Result;

// Never asks to stop; waits as asked, as the program's closing wait does.
bool playOn(std::chrono::milliseconds wait)
{
    std::this_thread::sleep_for(wait);
    return false;
}

TEST(SoundPlayer, TheDeviceGetsExactlyTheSampleBytesOfEachFormat)
{
    struct Case { const char* name; WaveSpec spec; };
    // The first WaveSpec field is the wave format tag that the case name gives, followed by
    // channels, rate and bits; only the extensible case sets a fifth field.
    const Case cases[] = {
        {"pcm 8", {1, 1, 8000, 8}},      {"pcm 16 stereo", {1, 2, 22050, 16}}, {"pcm 24", {1, 2, 16000, 24}},
        {"pcm 32", {1, 1, 16000, 32}},   {"float 32", {3, 2, 16000, 32}},      {"float 64", {3, 1, 8000, 64}},
        {"a-law", {6, 1, 8000, 8}},      {"mu-law", {7, 1, 8000, 8}},          {"extensible", {1, 2, 16000, 16, true}},
    };
    TempDir dir;
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // A tenth of a second: the device takes it at the pace of real time.
        c.spec.data = samplePattern(static_cast<std::size_t>(c.spec.rate / 10 * c.spec.channels * c.spec.bits / 8));
        dir.write("a.wav", waveBytes(c.spec));
        // A fresh sink in each case means the comparison below sees only that case's bytes.
        AlsaSink sink;
        std::string why;
        EXPECT_EQ(SoundPlayer::play(dir.file("a.wav"), playOn, "default", &why), Result::Played) << why;
        EXPECT_EQ(sink.captured(), c.spec.data);
    }
}

TEST(SoundPlayer, AFileItCannotReadOrADeviceThatIsNotThereFails)
{
    AlsaSink sink;
    TempDir dir;
    WaveSpec s{1, 1, 8000, 16};
    s.data = samplePattern(1600);
    dir.write("a.wav", waveBytes(s));
    dir.write("text.wav", "not a sound");
    std::string why;
    // Each failing call reuses why, so every find checks the reason left by the call just before
    // it.
    EXPECT_EQ(SoundPlayer::play(dir.file("missing.wav"), playOn, "default", &why), Result::Failed);
    EXPECT_NE(why.find("missing.wav"), std::string::npos) << why;
    EXPECT_EQ(SoundPlayer::play(dir.file("text.wav"), playOn, "default", &why), Result::Failed);
    EXPECT_EQ(SoundPlayer::play(dir.file("a.wav"), playOn, AlsaSink::missingDevice(), &why), Result::Failed);
    EXPECT_NE(why.find(AlsaSink::missingDevice()), std::string::npos) << why;
    // This one check covers all three failures, since the sink lives through all of them.
    EXPECT_EQ(sink.captured(), "") << "nothing reached the default device";
}

TEST(SoundPlayer, AStopEndsALongSoundAtOnce)
{
    AlsaSink sink;
    TempDir dir;
    WaveSpec s{1, 1, 8000, 8};
    s.data = samplePattern(8000 * 60);  // one minute
    dir.write("long.wav", waveBytes(s));
    std::atomic<bool> stop{false};
    std::atomic<int> asked{0};
    // The callback counts each ask and sleeps only until stop is set, so once stopped play gets an
    // immediate true.
    std::thread player([&] {
        EXPECT_EQ(SoundPlayer::play(dir.file("long.wav"),
                                    [&](std::chrono::milliseconds wait) {
                                        ++asked;
                                        if (!stop)
                                            std::this_thread::sleep_for(wait);
                                        return stop.load();
                                    }),
                  Result::Stopped);
    });
    // Playing has begun once the player asks between two writes.
    while (asked < 3)
        std::this_thread::yield();
    // Three asks mean play has already waited between writes at least twice, so the stop lands
    // mid-sound rather than before it starts.
    stop = true;
    player.join();  // a one-minute sound would keep this test a minute
    // Fewer bytes than the minute holds shows play returned before writing the whole file.
    EXPECT_LT(sink.captured().size(), s.data.size());
}

} // namespace
