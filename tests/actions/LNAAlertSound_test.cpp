/*
 * Fires the sound alert action against an ALSA sink that records what the device is given. A valid
 * WAVE file must reach the device byte for byte. Each unplayable file, and a missing device, must
 * leave exactly one error record with a reason and play nothing. A one-minute sound must stop
 * early once the process-wide closing flag is raised.
 */
#include "actions/LNAAlertSound.h"

#include "AlsaSink.h"
#include "TempDir.h"
#include "WaveBytes.h"
#include "support/ActionRun.h"

#include <gtest/gtest.h>

namespace {

TEST(LNAAlertSound, PlaysExactlyTheFilesSampleBytes)
{
    ActionHost host;
    AlsaSink sink;
    TempDir dir;
    WaveSpec s{1, 2, 16000, 16};
    // 16000 / 5 * 4 evaluates to 12800 bytes of sample data.
    s.data = samplePattern(16000 / 5 * 4);  // a fifth of a second
    // The file name keeps the macro token as literal text. The run can find the file only if the
    // "sound" path is opened exactly as written, with no macro expansion.
    dir.write("%MONITOR_NAME%.wav", waveBytes(s));
    LNAction* a = host.add(ActionAlertSound, "sound", {{"sound", dir.file("%MONITOR_NAME%.wav")}});
    host.run(a);
    EXPECT_FALSE(a->isError()) << a->result();
    EXPECT_EQ(a->result(), "Sound file was played.");
    // The device got the data chunk exactly, with no header bytes and no padding.
    EXPECT_EQ(sink.captured(), s.data);
}

TEST(LNAAlertSound, AFileOrDeviceThatCannotPlayFailsTheRun)
{
    ActionHost host;
    TempDir dir;
    WaveSpec s{1, 1, 8000, 8};
    s.data = samplePattern(800);
    dir.write("a.wav", waveBytes(s));
    // The file opens like a RIFF/WAVE file, but nothing after that lead is a valid chunk.
    dir.write("b.wav", "RIFF....WAVEjunk");
    // Each says why: the sound system's reason, not only that it failed.
    struct Case { const char* name; std::string file; bool device; std::string result; };
    const Case cases[] = {
        {"missing file", dir.file("missing.wav"), true,
         "Can not play sound file: " + dir.file("missing.wav") + ": cannot open: No such file or directory."},
        {"empty name", "", true, "Can not play sound file: the action names no file."},
        {"a name of blanks", "   ", true, "Can not play sound file: the action names no file."},
        {"not a WAVE file", dir.file("b.wav"), true, "Can not play sound file: " + dir.file("b.wav") + ": "},
        {"no sound device", dir.file("a.wav"), false, "Can not play sound file: device \"default\": "},
    };
    // Each case gets its own action name, so recordsOf sees only that case's record.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlsaSink sink(c.device);
        const std::string name = "bad sound " + std::to_string(n++);
        LNAction* a = host.add(ActionAlertSound, name, {{"sound", c.file}});
        host.run(a);
        const auto records = recordsOf(name);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].value("IS_ERROR"), "true");
        const std::string result = records[0].value("RESULT");
        // Only the fixed lead is compared, because the sound system's own reason follows it. The
        // next check requires at least three characters past "Can not play sound file: ", so some
        // reason is always present.
        EXPECT_EQ(result.substr(0, c.result.size()), c.result);
        EXPECT_GT(result.size(), std::string("Can not play sound file: ").size() + 2);
        // Every failing case must leave the device untouched.
        EXPECT_EQ(sink.captured(), "");
    }
}

TEST(LNAAlertSound, AOneMinuteSoundEndsWhenTheProgramCloses)
{
    ActionHost host;
    AlsaSink sink;
    TempDir dir;
    WaveSpec s{1, 1, 8000, 8};
    s.data = samplePattern(8000 * 60);
    dir.write("long.wav", waveBytes(s));
    LNAction* a = host.add(ActionAlertSound, "long sound", {{"sound", dir.file("long.wav")}});
    // fire starts the run without waiting for it to finish; wait blocks until the run ends.
    a->fire();
    // Playing: the device has taken its first bytes.
    while (sink.captured().empty())
        LNAction::waitForClosing(std::chrono::milliseconds(5));
    LNAction::raiseClosing();
    a->wait();  // a minute, were the closing not heard
    // The closing flag is shared by the whole process. Lowering it keeps later tests from stopping
    // at once.
    LNAction::resetClosing();
    const auto records = recordsOf("long sound");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("IS_ERROR"), "true");
    EXPECT_EQ(records[0].value("RESULT"), "Program is closing.");
    // The device got fewer bytes than the file holds, so playback was cut short.
    EXPECT_LT(sink.captured().size(), s.data.size());
}

} // namespace
