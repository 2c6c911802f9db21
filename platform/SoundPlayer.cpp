/*
 * Plays a WAVE file through ALSA on the calling thread. It opens the file, then opens the device
 * non-blocking with the file's format, and writes the samples in chunks of 4096 frames, asking
 * `stop` before every write. When the file is done, it waits out the sound the device still holds
 * in steps of 1 to 100 ms, each one also a stop check, and only then drains in blocking mode. A
 * stop drops whatever is still queued and returns at once.
 */
#include "platform/SoundPlayer.h"

#include "platform/WaveFile.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace platform {

namespace {

// Total buffering asked of ALSA: 200 ms of sound.
constexpr unsigned kLatencyUs = 200000;
constexpr int kPollMs = 50;
constexpr std::chrono::milliseconds kNoWait{0};

struct PcmCloser
{
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

// Any other PCM depth falls through to SND_PCM_FORMAT_UNKNOWN; any float depth but 64 is taken as
// 32-bit float.
snd_pcm_format_t alsaFormat(const WaveFile::Format& f)
{
    switch (f.encoding) {
    case WaveFile::Encoding::Pcm:
        switch (f.bitsPerSample) {
        case 8: return SND_PCM_FORMAT_U8;  // 8-bit WAVE samples are unsigned
        case 16: return SND_PCM_FORMAT_S16_LE;
        case 24: return SND_PCM_FORMAT_S24_3LE;
        case 32: return SND_PCM_FORMAT_S32_LE;
        }
        break;
    case WaveFile::Encoding::Float:
        return f.bitsPerSample == 64 ? SND_PCM_FORMAT_FLOAT64_LE : SND_PCM_FORMAT_FLOAT_LE;
    case WaveFile::Encoding::ALaw:
        return SND_PCM_FORMAT_A_LAW;
    case WaveFile::Encoding::MuLaw:
        return SND_PCM_FORMAT_MU_LAW;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

SoundPlayer::Result failed(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
    return SoundPlayer::Result::Failed;
}

} // namespace

SoundPlayer::Result SoundPlayer::play(const std::string& path, const StopWait& stop, const std::string& device, std::string* why)
{
    WaveFile wave;
    if (!wave.open(path))
        return failed(why, path + ": " + wave.error());
    const WaveFile::Format& f = wave.format();

    snd_pcm_t* raw = nullptr;
    // Non-blocking, so that no write or wait holds the thread past a stop.
    int err = snd_pcm_open(&raw, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0)
        return failed(why, "device \"" + device + "\": " + snd_strerror(err));
    Pcm pcm(raw);
    err = snd_pcm_set_params(pcm.get(), alsaFormat(f), SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(f.channels),
                             static_cast<unsigned>(f.sampleRate), 1, kLatencyUs);
    if (err < 0)
        return failed(why, "device \"" + device + "\" refuses the format: " + snd_strerror(err));

    // blockAlign is the bytes of one frame across all channels; for 16-bit stereo that is 4, so
    // the buffer holds 16384 bytes.
    const std::size_t frameBytes = static_cast<std::size_t>(f.blockAlign);
    std::vector<unsigned char> buffer(frameBytes * 4096);
    for (;;) {
        const ssize_t got = wave.read(buffer.data(), buffer.size());
        if (got < 0)
            return failed(why, path + ": read error");
        // Only whole frames are written: a read of 10 bytes at 4 bytes a frame gives 2 frames.
        // Zero frames means the file has ended.
        snd_pcm_uframes_t frames = static_cast<std::size_t>(got) / frameBytes;
        if (frames == 0)
            break;
        const unsigned char* at = buffer.data();
        while (frames > 0) {
            if (stop(kNoWait)) {
                snd_pcm_drop(pcm.get());
                return Result::Stopped;
            }
            // The device may take fewer frames than asked, so the pointer and the count advance by
            // n below and the loop writes the rest.
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm.get(), at, frames);
            if (n == -EAGAIN) {
                snd_pcm_wait(pcm.get(), kPollMs);
                continue;
            }
            if (n < 0) {
                // An underrun (the thread was late) is recovered; anything
                // else ends the playing.
                if (snd_pcm_recover(pcm.get(), static_cast<int>(n), 1) < 0)
                    return failed(why, std::string("device write: ") + snd_strerror(static_cast<int>(n)));
                continue;
            }
            at += static_cast<std::size_t>(n) * frameBytes;
            frames -= static_cast<snd_pcm_uframes_t>(n);
        }
    }

    // Let the device play what it holds, in steps that a stop can end; only
    // then drain, which also hands the last bytes to plugins that buffer.
    if (snd_pcm_state(pcm.get()) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(pcm.get());
    for (;;) {
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_state(pcm.get()) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm.get(), &delay) < 0 || delay <= 0)
            break;
        // For example, 22050 frames queued at 44100 Hz is 500 ms, clamped to 100, which keeps stop
        // checks at most 100 ms apart.
        const long ms = std::clamp<long>(static_cast<long>(delay * 1000 / f.sampleRate), 1, 100);
        if (stop(std::chrono::milliseconds(ms))) {
            snd_pcm_drop(pcm.get());
            return Result::Stopped;
        }
    }
    // A drain on a non-blocking handle would return at once, so blocking mode is set first.
    snd_pcm_nonblock(pcm.get(), 0);
    snd_pcm_drain(pcm.get());
    return Result::Played;
}

} // namespace platform
