/*
 * Builds the 256-entry lookup table by running each reflected byte through eight shift-and-reduce
 * steps against the polynomial and reflecting the result back, then folds data into a running CRC
 * with one table lookup per byte. crc32_of_file drives crc32_update over a file block by block,
 * between the standard initial value and final inversion.
 */
#include "monitoring/LECrc32.h"

#include "monitoring/LEFileAccess.h"

#include <memory>
#include <new>

namespace {
constexpr std::uint32_t kPolynomial = 0x04C11DB7;
}

// For value 0b0001 and bits 4, bit 0 moves to bit 3, giving 0b1000.
std::uint32_t crc32_reflect(std::uint32_t value, int bits)
{
    std::uint32_t reflected = 0;
    for (int i = 0; i < bits; ++i)
        if (value & (1u << i))
            reflected |= 1u << (bits - 1 - i);
    return reflected;
}

void crc32_build_table(std::uint32_t table[256])
{
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The entry is computed most-significant-bit first on the reflected index and then
        // reflected, so crc32_update can shift right and index by the low byte of crc.
        std::uint32_t entry = crc32_reflect(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry << 1) ^ ((entry & 0x80000000u) ? kPolynomial : 0);
        table[i] = crc32_reflect(entry, 32);
    }
}

void crc32_update(const std::uint32_t table[256], std::uint32_t& crc, const unsigned char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
}

bool crc32_of_file(const std::uint32_t table[256], LEFileAccess& files, const std::string& path,
                   std::uint32_t& result, std::size_t blockSize, int& readError)
{
    result = 0xFFFFFFFF;
    readError = 0;
    std::unique_ptr<LEFileAccess::Reader> reader;
    if (files.open(path, reader) != 0)
        return false;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[blockSize]);
    if (!buffer)
        return false;
    for (;;) {
        const long n = reader->read(reinterpret_cast<char*>(buffer.get()), blockSize);
        // A failed read stops the loop but still returns true, with the CRC of the bytes read
        // before it; only readError tells the caller.
        if (n < 0) {
            readError = reader->error();
            break;
        }
        if (n == 0)
            break;
        crc32_update(table, result, buffer.get(), static_cast<std::size_t>(n));
    }
    result ^= 0xFFFFFFFF;
    return true;
}
