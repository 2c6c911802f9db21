// Builds the bytes of a RIFF WAVE file for the sound tests.
#pragma once

#include <cstdint>
#include <string>

struct WaveSpec
{
    int tag = 1;  // 1 PCM, 3 float, 6 A-law, 7 mu-law, any other value as given
    int channels = 1;
    int rate = 8000;
    int bits = 16;
    bool extensible = false;  // the format in the extensible layout
    std::string data {};      // the sample bytes
};

std::string waveBytes(const WaveSpec& spec);
// `count` sample bytes of a pattern that shows any byte out of place.
std::string samplePattern(std::size_t count);
