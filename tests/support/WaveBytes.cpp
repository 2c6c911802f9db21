/*
 * Builds a RIFF WAVE file in memory. A "fmt " chunk, in the plain or the extensible layout, and a
 * "data" chunk go inside a RIFF header whose size is measured last. samplePattern gives sample
 * bytes in which a byte out of place shows.
 */
#include "WaveBytes.h"

namespace {

// Little-endian, low byte first: 0x1234 gives 0x34, 0x12.
void put16(std::string& out, int v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

std::string waveBytes(const WaveSpec& s)
{
    // For example, 2 channels of 16 bits give 4 bytes per frame, and at 8000 Hz the byte rate is
    // 32000.
    const int blockAlign = s.channels * (s.bits / 8);
    std::string fmt;
    put16(fmt, s.extensible ? 0xFFFE : s.tag);
    put16(fmt, s.channels);
    put32(fmt, static_cast<std::uint32_t>(s.rate));
    put32(fmt, static_cast<std::uint32_t>(s.rate * blockAlign));
    put16(fmt, blockAlign);
    put16(fmt, s.bits);
    if (s.extensible) {
        // 22 counts the bytes that follow: 2 + 4 + 2 + 14.
        put16(fmt, 22);
        put16(fmt, s.bits);
        put32(fmt, 0);
        put16(fmt, s.tag);
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVE";
    body += "fmt ";
    put32(body, static_cast<std::uint32_t>(fmt.size()));
    body += fmt;
    body += "data";
    put32(body, static_cast<std::uint32_t>(s.data.size()));
    body += s.data;
    // A pad byte after odd-sized data; the chunk's size field keeps the unpadded count.
    if (s.data.size() % 2)
        body += '\0';
    std::string out = "RIFF";
    put32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

std::string samplePattern(std::size_t count)
{
    std::string out(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return out;
}
