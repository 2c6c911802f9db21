// Reads a RIFF WAVE file: its sample format, then its sample data in pieces,
// so a long sound never sits in memory whole. One object per playing; the
// thread that plays. Formats: PCM of 8, 16, 24 or 32 bits, IEEE float of 32
// or 64 bits, A-law and mu-law, plain or in the extensible layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace platform {

class WaveFile
{
public:
    enum class Encoding { Pcm, Float, ALaw, MuLaw };

    struct Format
    {
        Encoding encoding = Encoding::Pcm;
        int channels = 0;
        int sampleRate = 0;
        int bitsPerSample = 0;  // of the container each sample takes
        int blockAlign = 0;     // bytes of one frame (all channels)
    };

    WaveFile() = default;
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Opens the file and reads its header up to the sample data; false, with
    // error() saying why, for a file that is missing, unreadable, not a WAVE
    // file or of a format listed above.
    bool open(const std::string& path);
    const std::string& error() const { return error_; }

    const Format& format() const { return format_; }
    // Bytes of sample data: the data chunk's size, cut to the whole frames
    // the file really holds (a recorder that died leaves a size too large).
    std::uint64_t dataBytes() const { return dataBytes_; }

    // Reads the next sample bytes, at most `size`; 0 at the end, -1 when the
    // file cannot be read.
    ssize_t read(void* buffer, std::size_t size);

private:
    bool fail(const std::string& why);
    bool readFormat(const unsigned char* chunk, std::uint32_t size);

    int fd_ = -1;
    std::string error_;
    Format format_;
    std::uint64_t dataBytes_ = 0;
    std::uint64_t dataLeft_ = 0;
};

} // namespace platform
