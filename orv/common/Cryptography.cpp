/*
 * Provides Base64 coding, an incremental SHA-1 digest and a reversible byte scrambler, and joins
 * the scrambler with Base64 to turn passwords into storable text and back. encryptPassword runs
 * three scramble passes, each adding one byte, then Base64-encodes the result; decryptPassword
 * decodes and runs three unscramble passes. A SHA1 object keeps its state across calls: feed it
 * input, then call result or hexDigest, which pads once and freezes the object until reset.
 */
#include "common/Cryptography.h"

#include <ace/Log_Msg.h>

#include <cstdio>
#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int alphabetIndex(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

// Each three bytes become four 6-bit indices, high bits first; a one- or two-byte tail is
// zero-filled and padded with "==" or "=". Example: the single byte 0x4D gives v = 0x4D0000,
// indices 19 and 16, so the output is "TQ==".
std::string base64Encode(const void* bytes, size_t count)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::string out;
    out.reserve((count + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (count - i == 1) {
        const unsigned v = p[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (count - i == 2) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Emits a byte whenever eight bits are pending in acc. Example: "TQ" gives 19 then 16, so acc =
// 1232 with 12 bits, the byte is 1232 >> 4 = 0x4D and four bits are dropped. Only the low bits + 8
// bits of acc are ever read, so older bits may shift out.
std::string base64Decode(const std::string& text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = alphabetIndex(c);
        if (v < 0)
            break;  // "=", a line break or any stranger ends the text
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

SHA1::SHA1()
{
    reset();
}

void SHA1::reset()
{
    h_[0] = 0x67452301u;
    h_[1] = 0xEFCDAB89u;
    h_[2] = 0x98BADCFEu;
    h_[3] = 0x10325476u;
    h_[4] = 0xC3D2E1F0u;
    lengthLow_ = lengthHigh_ = 0;
    blockIndex_ = 0;
    computed_ = corrupted_ = false;
}

// The bit count is a 64-bit number split over lengthLow_ and lengthHigh_. Its overflow, or any
// input after result, marks the object corrupted. Each full 64-byte block is hashed at once.
void SHA1::inputBytes(const unsigned char* bytes, size_t count)
{
    if (count == 0)
        return;
    if (computed_ || corrupted_) {
        corrupted_ = true;
        return;
    }
    for (size_t i = 0; i < count && !corrupted_; ++i) {
        block_[blockIndex_++] = bytes[i];
        lengthLow_ += 8;
        if (lengthLow_ == 0) {
            ++lengthHigh_;
            if (lengthHigh_ == 0)
                corrupted_ = true;
        }
        if (blockIndex_ == 64)
            processBlock();
    }
}

void SHA1::input(const char* chars, size_t count)
{
    inputBytes(reinterpret_cast<const unsigned char*>(chars), count);
}

bool SHA1::result(std::uint32_t out[5])
{
    if (corrupted_)
        return false;
    if (!computed_) {
        pad();
        computed_ = true;
    }
    for (int i = 0; i < 5; ++i)
        out[i] = h_[i];
    return true;
}

std::string SHA1::hexDigest()
{
    std::uint32_t w[5];
    if (!result(w))
        return {};
    char buf[41];
    std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x%08x", w[0], w[1], w[2], w[3], w[4]);
    return buf;
}

// Expands the 16 big-endian words of block_ to 80, then runs 80 rounds whose function and constant
// change every 20 rounds: choice, parity, majority, parity.
void SHA1::processBlock()
{
    static const std::uint32_t K[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
    std::uint32_t W[80];
    for (int t = 0; t < 16; ++t)
        W[t] = (std::uint32_t(block_[t * 4]) << 24) | (std::uint32_t(block_[t * 4 + 1]) << 16)
             | (std::uint32_t(block_[t * 4 + 2]) << 8) | std::uint32_t(block_[t * 4 + 3]);
    for (int t = 16; t < 80; ++t)
        W[t] = rotl(1, W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16]);
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f;
        if (t < 20)
            f = (b & c) | (~b & d);
        else if (t < 40 || t >= 60)
            f = b ^ c ^ d;
        else
            f = (b & c) | (b & d) | (c & d);
        const std::uint32_t temp = rotl(5, a) + f + e + W[t] + K[t / 20];
        e = d;
        d = c;
        c = rotl(30, b);
        b = a;
        a = temp;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    blockIndex_ = 0;
}

// With more than 55 bytes pending, the 0x80 marker and the 8-byte bit length do not both fit, so
// an extra block is hashed. Example: 60 pending bytes put 0x80 at 60 and zeros up to 64; that
// block is hashed, then 56 zeros and the length follow.
void SHA1::pad()
{
    if (blockIndex_ > 55) {
        block_[blockIndex_++] = 0x80;
        while (blockIndex_ < 64)
            block_[blockIndex_++] = 0;
        processBlock();
        while (blockIndex_ < 56)
            block_[blockIndex_++] = 0;
    } else {
        block_[blockIndex_++] = 0x80;
        while (blockIndex_ < 56)
            block_[blockIndex_++] = 0;
    }
    for (int i = 0; i < 4; ++i) {
        block_[56 + i] = static_cast<unsigned char>(lengthHigh_ >> (24 - 8 * i));
        block_[60 + i] = static_cast<unsigned char>(lengthLow_ >> (24 - 8 * i));
    }
    processBlock();
}

namespace {

inline unsigned char K(const ScramblerKey& key, size_t i)
{
    return static_cast<unsigned char>(key.key[i % (ScramblerKey::kKeyLength + 1)]);
}

} // namespace

// s starts as the input's byte sum. A forward sweep and then a backward sweep add a key-weighted
// running sum to each byte, and the final s becomes byte n. All n + 1 bytes are then XORed with
// the key and shuffled by key-chosen swaps. The bound lets three passes fit: 506 bytes grow to
// 509, and the third pass sees 2·508 + 8 = 1024, the largest allowed.
void scramble(const ScramblerKey& key, const unsigned char* in, unsigned char* e, size_t& length)
{
    const size_t n = length;
    if (n == 0 || 2 * n + 8 > kScrambleBuffer) {
        length = 0;
        return;
    }
    unsigned char s = 0;
    for (size_t i = 0; i < n; ++i)
        s = static_cast<unsigned char>(s + in[i]);
    for (size_t i = 0; i < n; ++i) {
        s = static_cast<unsigned char>(s + key.m1 * K(key, i) * in[i]);
        e[i] = static_cast<unsigned char>(in[i] + s);
    }
    for (size_t i = n; i-- > 0;) {
        s = static_cast<unsigned char>(s + key.m2 * K(key, i) * e[i]);
        e[i] = static_cast<unsigned char>(e[i] + s);
    }
    e[n] = s;
    const size_t m = n + 1;
    // A zero after the m output bytes, which is why out must hold length + 2 bytes.
    e[m] = 0;
    for (size_t i = 0; i < m; ++i)
        e[i] ^= K(key, i);
    for (size_t i = 0; i < m; ++i) {
        const size_t j = K(key, i) % m;
        std::swap(e[i], e[j]);
    }
    length = m;
}

// Reverses scramble step by step. The swaps are replayed from the last index down and the XOR is
// undone. The backward sweep is then undone going forward, starting from the stored sum e[n], and
// the forward sweep is undone going backward. The output is one byte shorter, with a zero after
// it; a zero length is left unchanged.
void unscramble(const ScramblerKey& key, const unsigned char* in, unsigned char* out, size_t& length)
{
    const size_t m = length;
    if (m == 0)
        return;
    unsigned char e[kScrambleBuffer + 1];
    std::memcpy(e, in, m);
    for (size_t i = m; i-- > 0;) {
        const size_t j = K(key, i) % m;
        std::swap(e[i], e[j]);
    }
    for (size_t i = 0; i < m; ++i)
        e[i] ^= K(key, i);
    const size_t n = m - 1;
    unsigned char s = e[n];
    for (size_t i = 0; i < n; ++i) {
        e[i] = static_cast<unsigned char>(e[i] - s);
        s = static_cast<unsigned char>(s - key.m2 * K(key, i) * e[i]);
    }
    for (size_t i = n; i-- > 0;) {
        out[i] = static_cast<unsigned char>(e[i] - s);
        s = static_cast<unsigned char>(s - key.m1 * K(key, i) * out[i]);
    }
    out[n] = 0;
    length = n;
}

bool isStorablePassword(const std::string& password)
{
    return password.size() <= kMaxStoredPassword;
}

std::string unstorablePasswordText()
{
    return "The password is longer than " + std::to_string(kMaxStoredPassword) +
           " bytes, which cannot be stored. Please enter a shorter one.";
}

// An n-byte password becomes n + 3 bytes before Base64; a refused pass gives an empty text.
std::string encryptPassword(const ScramblerKey& key, const std::string& password)
{
    if (password.empty())
        return {};
    if (password.size() > kMaxStoredPassword) {
        ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  common\\cryptography(%d): a password of %d bytes is too long to store (at most %d); it is saved empty\n"),
                   __LINE__, static_cast<int>(password.size()), static_cast<int>(kMaxStoredPassword)));
        return {};
    }
    unsigned char a[kScrambleBuffer + 2];
    unsigned char b[kScrambleBuffer + 2];
    std::memcpy(a, password.data(), password.size());
    size_t length = password.size();
    for (int pass = 0; pass < 3; ++pass) {
        size_t l = length;
        scramble(key, a, b, l);
        if (l == 0) {
            length = 0;
            break;
        }
        std::memcpy(a, b, l);
        length = l;
    }
    return base64Encode(a, length);
}

// The size check keeps the decoded bytes within unscramble's local copy. Each pass drops one byte,
// and the loop stops once none remain.
std::string decryptPassword(const ScramblerKey& key, const std::string& stored)
{
    if (stored.empty())
        return {};
    const std::string bytes = base64Decode(stored);
    if (bytes.size() > kScrambleBuffer) {
        ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  common\\cryptography(%d): a stored password decodes to %d bytes, more than %d; it is refused\n"),
                   __LINE__, static_cast<int>(bytes.size()), static_cast<int>(kScrambleBuffer)));
        return {};
    }
    unsigned char a[kScrambleBuffer + 2];
    unsigned char b[kScrambleBuffer + 2];
    std::memcpy(a, bytes.data(), bytes.size());
    size_t length = bytes.size();
    for (int pass = 0; pass < 3 && length > 0; ++pass) {
        size_t l = length;
        unscramble(key, a, b, l);
        std::memcpy(a, b, l);
        length = l;
    }
    return std::string(reinterpret_cast<const char*>(a), length);
}
