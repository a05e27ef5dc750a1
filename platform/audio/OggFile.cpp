/*
 * Takes channels and rate from the first page and the length from the last, so only the two ends
 * of a long file are read. When it fails, the info may already be partly filled, so its values
 * count only after a true result.
 */
#include "platform/audio/OggFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kPageHeader = 27;
// The last page starts within its largest possible size (255 segments of 255 bytes) of the end.
constexpr std::size_t kTail = kPageHeader + 255 + 255 * 255;

// Starts from the highest byte: 44 AC 00 00 becomes 0xAC44, which is 44100.
std::uint64_t Little(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

} // namespace

bool ReadOggInfo(const std::string& path, WavInfo& info, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "no such file";
        return false;
    }
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0);
    unsigned char head[kPageHeader + 255 + 30];
    // Reading no more than the file holds keeps a short file from failing the stream, which would
    // also fail the later seek.
    const std::size_t headSize = std::min(sizeof head, size);
    in.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(headSize));
    if (headSize < kPageHeader || std::memcmp(head, "OggS", 4) != 0) {
        error = "not an Ogg file";
        return false;
    }
    // The first packet is Vorbis's identification header: 1 "vorbis", version, channels, rate.
    const std::size_t packet = kPageHeader + head[26];
    // With one segment the packet starts at 28, channels are at 39 and the rate at 40 to 43; the
    // 16 covers them all.
    if (packet + 16 > headSize || head[packet] != 1 ||
        std::memcmp(head + packet + 1, "vorbis", 6) != 0) {
        error = "not Ogg Vorbis";
        return false;
    }
    info.channels = head[packet + 11];
    info.sampleRate = static_cast<int>(Little(head + packet + 12, 4));
    info.bitsPerSample = 16;
    if (info.channels == 0 || info.sampleRate <= 0) {
        error = "a Vorbis header without channels or rate";
        return false;
    }
    const std::size_t tail = std::min(size, kTail);
    std::vector<unsigned char> end(tail);
    in.seekg(static_cast<std::streamoff>(size - tail));
    in.read(reinterpret_cast<char*>(end.data()), static_cast<std::streamsize>(tail));
    // Searches backward so the first match is the last page. With a tail of 100, the first offset
    // tried is 73, the last where a 27-byte header fits.
    for (std::size_t i = tail >= kPageHeader ? tail - kPageHeader + 1 : 0; i-- > 0;) {
        if (std::memcmp(end.data() + i, "OggS", 4) == 0) {
            info.frames = Little(end.data() + i + 6, 8);
            return true;
        }
    }
    error = "no last page";
    return false;
}

} // namespace platform
