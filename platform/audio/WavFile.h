#pragma once
// Reading PCM WAV files: the header alone (to know a clip's length without decoding it), or
// the whole file as 16-bit samples. Chunks other than "fmt " and "data" are skipped, so files
// with metadata read too; a data chunk cut short by a truncated file counts what is there.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct WavInfo {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::uint64_t frames = 0;

    double Seconds() const {
        return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0;
    }
};

// False, with the reason in `error`, when the file is missing or not integer PCM WAV.
bool ReadWavInfo(const std::string& path, WavInfo& info, std::string& error);

// The interleaved samples of a 16-bit PCM file; other sample sizes are refused.
bool ReadWav16(const std::string& path, WavInfo& info, std::vector<std::int16_t>& samples,
               std::string& error);

} // namespace platform
