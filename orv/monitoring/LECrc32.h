// The CRC-32 of IEEE 802.3 and zlib (reflected polynomial 0x04C11DB7,
// initial value and final exclusive-or 0xFFFFFFFF), byte by byte through a
// table of 256 entries. Free functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class LEFileAccess;

// The low `bits` bits of `value` in reverse order; the other bits are 0.
std::uint32_t crc32_reflect(std::uint32_t value, int bits);
void crc32_build_table(std::uint32_t table[256]);
// Runs `crc` over the block; start from 0xFFFFFFFF and end with an
// exclusive-or of 0xFFFFFFFF.
void crc32_update(const std::uint32_t table[256], std::uint32_t& crc, const unsigned char* data, std::size_t size);
// The checksum of a whole file read in blocks of `blockSize` bytes. False
// when the file does not open or no buffer can be had; true otherwise, with
// `readError` the errno code of a read that failed part-way (0 for none).
bool crc32_of_file(const std::uint32_t table[256], LEFileAccess& files, const std::string& path,
                   std::uint32_t& result, std::size_t blockSize, int& readError);
