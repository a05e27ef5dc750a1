/*
 * Converts a sound to 16-bit samples and stores them as a WAV file. WriteWav builds the 44-byte
 * header and the samples in one memory buffer, then writes that to a temporary file and renames
 * it. The Put helpers append byte by byte, low byte first, so the result does not depend on the
 * machine's byte order.
 */
#include "tools/synth/Wav.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace synth {
namespace {

void PutU16(std::vector<char>& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

void PutU32(std::vector<char>& out, uint32_t value) {
    PutU16(out, value & 0xffff);
    PutU16(out, value >> 16);
}

// Copies exactly four characters and no terminator, so the tag must have at least four.
void PutTag(std::vector<char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

std::vector<int16_t> ToPcm16(const Sound& sound) {
    std::vector<int16_t> pcm(sound.samples.size());
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double value = std::clamp(static_cast<double>(sound.samples[i]), -1.0, 1.0);
        // Scaling by 32767 on both sides keeps the range symmetric: -1.0 becomes -32767, and 0.5
        // becomes 16384 after rounding.
        pcm[i] = static_cast<int16_t>(std::lround(value * 32767.0));
    }
    return pcm;
}

bool WriteWav(const std::string& path, const Sound& sound, std::string& error) {
    const std::vector<int16_t> pcm = ToPcm16(sound);
    const auto dataBytes = static_cast<uint32_t>(pcm.size() * sizeof(int16_t));
    const auto channels = static_cast<uint32_t>(sound.channels);
    const auto rate = static_cast<uint32_t>(sound.sampleRate);
    std::vector<char> bytes;
    bytes.reserve(44 + dataBytes);
    PutTag(bytes, "RIFF");
    // The RIFF size leaves out the tag and the size field itself: 44 - 8 = 36 header bytes plus
    // the samples.
    PutU32(bytes, 36 + dataBytes);
    PutTag(bytes, "WAVE");
    PutTag(bytes, "fmt ");
    PutU32(bytes, 16);
    PutU16(bytes, 1); // PCM
    PutU16(bytes, channels);
    PutU32(bytes, rate);
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    PutU32(bytes, rate * channels * 2);
    PutU16(bytes, channels * 2);
    PutU16(bytes, 16);
    PutTag(bytes, "data");
    PutU32(bytes, dataBytes);
    for (int16_t s : pcm) {
        PutU16(bytes, static_cast<uint16_t>(s));
    }
    // Written beside the target and renamed over it, so an interrupted build never leaves a
    // truncated sound that looks up to date.
    const std::string temporary = path + ".part";
    {
        // The enclosing block ends the stream's life, so buffered bytes are flushed and the file
        // is closed before the rename.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            error = "cannot open " + temporary + " for writing";
            return false;
        }
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            error = "cannot write " + temporary;
            return false;
        }
    }
    std::error_code code;
    std::filesystem::rename(temporary, path, code);
    if (code) {
        error = "cannot rename " + temporary + " to " + path + ": " + code.message();
        return false;
    }
    return true;
}

} // namespace synth
