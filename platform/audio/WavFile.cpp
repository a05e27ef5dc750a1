/*
 * Finds the format and the sample data of a WAV file and, if asked, loads the samples. Both public
 * functions go through Open, which checks the 12-byte RIFF header and lets ReadChunks step from
 * chunk to chunk until it has a format and a data chunk, in either order. ReadChunks hands back
 * where the data lies instead of reading it, so the header-only call stays cheap and ReadWav16
 * seeks there itself. Errors gain the file's path on the way out.
 */
#include "platform/audio/WavFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace platform {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Builds the little-endian value byte by byte, whatever the host's byte order: 44 AC 00 00 gives
// 0xAC44, or 44100. Each byte is widened before its shift, because a high byte shifted by 24 would
// not fit a signed int.
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The offset counts from the start of the file; the length is already cut to what the file holds.
struct DataChunk {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
};

// Expects the file to stand just past the chunk's 8-byte header. It may leave part of a long chunk
// unread, as the caller seeks by its own position.
bool ReadFormat(std::ifstream& file, std::uint32_t size, WavInfo& info, std::string& error) {
    std::array<unsigned char, 40> fmt{};
    if (size < 16) {
        error = "the \"fmt \" chunk is too short";
        return false;
    }
    file.read(reinterpret_cast<char*>(fmt.data()), std::min<std::uint32_t>(size, 40));
    std::uint16_t format = U16(&fmt[0]);
    // The sub-format starts at byte 24, so its two bytes need a chunk of at least 26.
    if (format == kFormatExtensible && size >= 26) {
        format = U16(&fmt[24]); // first two bytes of the sub-format GUID
    }
    if (format != kFormatPcm) {
        error = "not integer PCM (format " + std::to_string(format) + ")";
        return false;
    }
    info.channels = U16(&fmt[2]);
    info.sampleRate = static_cast<int>(U32(&fmt[4]));
    info.bitsPerSample = U16(&fmt[14]);
    const int blockAlign = U16(&fmt[12]);
    const bool sizeOk = info.bitsPerSample == 8 || info.bitsPerSample == 16 ||
                        info.bitsPerSample == 24 || info.bitsPerSample == 32;
    // The block size must agree with the other fields: 2 channels of 16 bits need 4. Passing these
    // checks also keeps the bytes per frame above zero, which ReadChunks divides by.
    if (info.channels < 1 || info.channels > 8 || info.sampleRate < 1000 ||
        info.sampleRate > 384000 || !sizeOk ||
        blockAlign != info.channels * info.bitsPerSample / 8) {
        error = "unsupported layout (" + std::to_string(info.channels) + " channels, " +
                std::to_string(info.sampleRate) + " Hz, " + std::to_string(info.bitsPerSample) +
                " bits)";
        return false;
    }
    return true;
}

// Walks the chunks after the RIFF header; leaves `file` anywhere.
bool ReadChunks(std::ifstream& file, std::uint64_t fileSize, WavInfo& info, DataChunk& data,
                std::string& error) {
    bool haveFormat = false;
    bool haveData = false;
    std::uint64_t pos = 12;
    // Room for a whole chunk header also ensures that the data offset cannot pass the file's end,
    // so the subtraction below cannot wrap.
    while (pos + 8 <= fileSize && !(haveFormat && haveData)) {
        std::array<unsigned char, 8> header{};
        file.seekg(static_cast<std::streamoff>(pos));
        file.read(reinterpret_cast<char*>(header.data()), 8);
        if (!file) {
            break;
        }
        const std::uint32_t size = U32(&header[4]);
        if (std::memcmp(header.data(), "fmt ", 4) == 0) {
            if (!ReadFormat(file, size, info, error)) {
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(header.data(), "data", 4) == 0) {
            data.offset = pos + 8;
            // A chunk claiming 1000 bytes at offset 44 of a 544-byte file counts as 500.
            data.bytes = std::min<std::uint64_t>(size, fileSize - data.offset);
            haveData = true;
        }
        // Chunks are padded to an even length, so one of 5 bytes moves the position by 14. The
        // 64-bit sum keeps a huge size from wrapping back into the file.
        pos += 8 + static_cast<std::uint64_t>(size) + (size & 1u);
    }
    if (!haveFormat || !haveData) {
        error = haveFormat ? "no \"data\" chunk" : "no \"fmt \" chunk";
        return false;
    }
    // Division drops an incomplete last frame: 10 bytes at 4 per frame make 2 frames.
    info.frames = data.bytes / static_cast<std::uint64_t>(info.channels * info.bitsPerSample / 8);
    return true;
}

bool Open(const std::string& path, std::ifstream& file, WavInfo& info, DataChunk& data,
          std::string& error) {
    // Opened at the end so that tellg gives the file's size.
    file.open(path, std::ios::binary | std::ios::ate);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(file.tellg());
    std::array<unsigned char, 12> riff{};
    file.seekg(0);
    file.read(reinterpret_cast<char*>(riff.data()), 12);
    if (!file || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        error = path + " is not a WAV file";
        return false;
    }
    info = WavInfo{};
    if (!ReadChunks(file, fileSize, info, data, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace

bool ReadWavInfo(const std::string& path, WavInfo& info, std::string& error) {
    std::ifstream file;
    DataChunk data;
    return Open(path, file, info, data, error);
}

bool ReadWav16(const std::string& path, WavInfo& info, std::vector<std::int16_t>& samples,
               std::string& error) {
    std::ifstream file;
    DataChunk data;
    if (!Open(path, file, info, data, error)) {
        return false;
    }
    if (info.bitsPerSample != 16) {
        error = path + ": " + std::to_string(info.bitsPerSample) + "-bit samples, not 16-bit";
        return false;
    }
    const std::uint64_t count = info.frames * static_cast<std::uint64_t>(info.channels);
    std::vector<unsigned char> bytes(count * 2);
    // A format read that ran into the end of the file leaves the stream failed, and seekg would
    // then do nothing.
    file.clear();
    file.seekg(static_cast<std::streamoff>(data.offset));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        error = path + ": cannot read the samples";
        return false;
    }
    samples.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        // The cast restores the sign: bytes FF FF read as 65535 and become -1.
        samples[i] = static_cast<std::int16_t>(U16(&bytes[i * 2]));
    }
    return true;
}

} // namespace platform
