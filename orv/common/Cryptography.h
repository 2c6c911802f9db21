// Base64 (RFC 4648), SHA-1 (FIPS 180-1) and the stored-password scrambler.
// Plain functions and a value type: any thread, no shared state.
#pragma once

#include "common/ScramblerKey.h"

#include <cstddef>
#include <cstdint>
#include <string>

std::string base64Encode(const void* bytes, size_t count);
inline std::string base64Encode(const std::string& bytes) { return base64Encode(bytes.data(), bytes.size()); }
// Stops at the end, at the first "=" and at the first character outside the
// alphabet; a last group of one character gives nothing.
std::string base64Decode(const std::string& text);

class SHA1
{
public:
    SHA1();
    virtual ~SHA1() = default;

    void reset();
    void inputBytes(const unsigned char* bytes, size_t count);
    void input(const char* chars, size_t count);
    // False when corrupted; pads once on the first call.
    bool result(std::uint32_t out[5]);
    // The 40 lower-case hexadecimal digits of the digest, or empty when corrupted.
    std::string hexDigest();

private:
    void processBlock();
    void pad();
    static std::uint32_t rotl(int bits, std::uint32_t word) { return (word << bits) | (word >> (32 - bits)); }

    std::uint32_t h_[5];
    std::uint32_t lengthLow_ = 0;
    std::uint32_t lengthHigh_ = 0;
    unsigned char block_[64];
    int blockIndex_ = 0;
    bool computed_ = false;
    bool corrupted_ = false;
};

// Working buffers of the scrambler.
constexpr size_t kScrambleBuffer = 1024;
// Longest password that can be stored: three passes add three bytes.
constexpr size_t kMaxStoredPassword = 506;

// Whether a password can be stored: kMaxStoredPassword bytes or fewer.
bool isStorablePassword(const std::string& password);
// What a window says when it refuses a password that cannot be stored.
std::string unstorablePasswordText();

// One pass each. `length` in: input count; out: output count (0 when the
// scramble pass refuses). `out` holds at least length + 2 bytes.
void scramble(const ScramblerKey& key, const unsigned char* in, unsigned char* out, size_t& length);
void unscramble(const ScramblerKey& key, const unsigned char* in, unsigned char* out, size_t& length);

// Base64 of three scramble passes; empty for an empty or too long password
// (the latter with a warning in the maintain log).
std::string encryptPassword(const ScramblerKey& key, const std::string& password);
// Empty for an empty text and for a text that decodes to more than the
// working buffer (with a warning in the maintain log).
std::string decryptPassword(const ScramblerKey& key, const std::string& stored);
