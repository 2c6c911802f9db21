/*
 * Parses a RIFF WAVE header by walking its chunks up to the data chunk, checking the format chunk
 * on the way, then hands out sample bytes with plain reads from the same descriptor. open leaves
 * the file positioned at the first sample byte, and read counts down dataLeft_ so it stops at the
 * end of the data chunk. fail records the reason and closes the descriptor, so after any failure
 * read returns -1. readFormat accepts only the encodings and sample sizes its switch lists.
 */
#include "platform/WaveFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagALaw = 6;
constexpr std::uint16_t kTagMuLaw = 7;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
// The extensible layout names its format by a GUID whose first two bytes are
// the plain format tag and whose other fourteen are always these.
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t le16(const unsigned char* p)
{
    // Little-endian: the bytes 0x44 0xAC give 0xAC44, which is 44100.
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}

// Reads exactly `size` bytes; false at the end of the file or on an error.
bool readAll(int fd, void* buffer, std::size_t size)
{
    auto* at = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        // Partial reads are continued and interrupted ones retried, so a header is never returned
        // half-filled.
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

WaveFile::~WaveFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Returns false so callers can write return fail(...). Closing here makes later reads see fd_ < 0
// and return -1.
bool WaveFile::fail(const std::string& why)
{
    error_ = why;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    return false;
}

bool WaveFile::open(const std::string& path)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return fail(std::string("cannot open: ") + std::strerror(errno));
    struct stat st {};
    // A pipe or device has no size to bound the data chunk against, so only regular files are
    // accepted.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return fail("not a regular file");
    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);

    unsigned char riff[12];
    // Bytes 4 to 7, the RIFF size, are not read. The size from fstat bounds the data instead.
    if (!readAll(fd_, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return fail("not a RIFF WAVE file");

    // at tracks the file offset by hand, so the data size can be cut to what the file holds and
    // skips can seek to an absolute position.
    std::uint64_t at = sizeof riff;
    bool haveFormat = false;
    for (;;) {
        unsigned char header[8];
        if (!readAll(fd_, header, sizeof header))
            return fail(haveFormat ? "no sample data" : "no format chunk");
        at += sizeof header;
        const std::uint32_t size = le32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // Longer than any format description: a damaged file, not a
            // reason to allocate whatever it claims.
            if (size < 16 || size > 1024)
                return fail("bad format chunk");
            std::vector<unsigned char> chunk(size);
            if (!readAll(fd_, chunk.data(), size))
                return fail("bad format chunk");
            // readFormat calls fail itself, so its false is passed on without a new reason.
            if (!readFormat(chunk.data(), size))
                return false;
            haveFormat = true;
            at += size;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat)
                return fail("sample data before the format");
            // Example: in a 1000-byte file whose data header ends at offset 44 and claims 4096
            // bytes, there is 956 and bytes is 956. With blockAlign 4 it stays 956; with
            // blockAlign 6 it is cut to 954. blockAlign is at least 1 here, because readFormat
            // required at least one channel and at least 8 bits.
            const std::uint64_t there = fileSize > at ? fileSize - at : 0;
            std::uint64_t bytes = size < there ? size : there;
            bytes -= bytes % static_cast<std::uint64_t>(format_.blockAlign);
            dataBytes_ = dataLeft_ = bytes;
            return true;
        } else {
            // Chunks are padded to an even length.
            const std::uint64_t skip = static_cast<std::uint64_t>(size) + (size & 1u);
            // The skip is checked against the file size before seeking, so a chunk claiming more
            // than is left ends the walk instead of seeking past the end.
            if (at + skip > fileSize || ::lseek(fd_, static_cast<off_t>(at + skip), SEEK_SET) < 0)
                return fail(haveFormat ? "no sample data" : "no format chunk");
            at += skip;
            continue;
        }
        // Only the format chunk reaches here. Its pad byte is read so the next header starts at
        // the right offset.
        if (size & 1u) {
            unsigned char pad;
            if (!readAll(fd_, &pad, 1))
                return fail("no sample data");
            ++at;
        }
    }
}

bool WaveFile::readFormat(const unsigned char* chunk, std::uint32_t size)
{
    // The first 16 bytes, which open guarantees, hold the tag, channels, rate, the unused byte
    // rate at offset 8, the block align and the bits per sample.
    std::uint16_t tag = le16(chunk);
    const int channels = le16(chunk + 2);
    const std::uint32_t rate = le32(chunk + 4);
    const int blockAlign = le16(chunk + 12);
    const int bits = le16(chunk + 14);
    if (tag == kTagExtensible) {
        // The extensible layout needs 40 bytes. Its subformat GUID starts at offset 24, and its
        // first two bytes are the real tag, read next.
        if (size < 40 || std::memcmp(chunk + 26, kGuidTail, sizeof kGuidTail) != 0)
            return fail("unknown extensible format");
        tag = le16(chunk + 24);
    }
    Format f;
    f.channels = channels;
    f.sampleRate = static_cast<int>(rate);
    f.bitsPerSample = bits;
    f.blockAlign = blockAlign;
    switch (tag) {
    case kTagPcm:
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return fail("PCM of " + std::to_string(bits) + " bits");
        f.encoding = Encoding::Pcm;
        break;
    case kTagFloat:
        if (bits != 32 && bits != 64)
            return fail("float of " + std::to_string(bits) + " bits");
        f.encoding = Encoding::Float;
        break;
    case kTagALaw:
    case kTagMuLaw:
        if (bits != 8)
            return fail("companded samples of " + std::to_string(bits) + " bits");
        f.encoding = tag == kTagALaw ? Encoding::ALaw : Encoding::MuLaw;
        break;
    default:
        return fail("format " + std::to_string(tag) + " is not supported");
    }
    // Rates above 768000 Hz and a channel count of 0 are refused, even for a tag that was
    // accepted.
    if (channels < 1 || rate < 1 || rate > 768000)
        return fail("bad channel count or sample rate");
    // Example: 16-bit stereo needs blockAlign 4 and 24-bit stereo needs 6, so a 24-bit stereo file
    // declaring 8 is refused.
    if (blockAlign != channels * (bits / 8))
        return fail("frame size does not match the format");
    format_ = f;
    return true;
}

ssize_t WaveFile::read(void* buffer, std::size_t size)
{
    if (fd_ < 0)
        return -1;
    // The request is clamped to what is left of the data chunk, so the chunks after it are never
    // returned as samples.
    if (size > dataLeft_)
        size = static_cast<std::size_t>(dataLeft_);
    std::size_t done = 0;
    auto* at = static_cast<unsigned char*>(buffer);
    while (done < size) {
        const ssize_t n = ::read(fd_, at + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;  // the file shrank since it was opened
        done += static_cast<std::size_t>(n);
    }
    // A short read means the file ended early. dataLeft_ drops to 0 so the next call returns 0
    // instead of reading again.
    dataLeft_ = done < size ? 0 : dataLeft_ - done;
    return static_cast<ssize_t>(done);
}

} // namespace platform
