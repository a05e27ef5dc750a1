// The length of an Ogg Vorbis file from its pages, without decoding it, and the null backend's
// choice of the .ogg where a sound has no WAV (the web build's music).

#include "SoundFiles.h"

#include "platform/audio/OggFile.h"
#include "platform/audio/null/NullAudio.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using audio_test::SoundFolder;

// An Ogg page: the header with its granule position, one segment holding `packet`.
std::string Page(std::uint64_t granule, const std::string& packet) {
    std::string page = std::string("OggS", 4) + '\0' + '\0';
    for (int i = 0; i < 8; ++i) {
        page += static_cast<char>((granule >> (8 * i)) & 0xff);
    }
    page += std::string(12, '\0'); // serial, sequence, checksum
    page += static_cast<char>(1);
    page += static_cast<char>(packet.size());
    return page + packet;
}

std::string VorbisId(int channels, std::uint32_t rate) {
    std::string p = std::string("\x01vorbis", 7) + std::string(4, '\0');
    p += static_cast<char>(channels);
    for (int i = 0; i < 4; ++i) {
        p += static_cast<char>((rate >> (8 * i)) & 0xff);
    }
    return p + std::string(14, '\0');
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(OggFile, ReadsRateChannelsAndLengthFromTheFirstAndLastPages) {
    SoundFolder folder;
    // Audio pages between, with a large body, so the last page is found from the end.
    Write(folder.Path("track.ogg"), Page(0, VorbisId(2, 48000)) + Page(4800, std::string(200, 'x')) +
                                        std::string(70000, 'y') + Page(480000, std::string(50, 'z')));
    platform::WavInfo info;
    std::string error;
    ASSERT_TRUE(platform::ReadOggInfo(folder.Path("track.ogg"), info, error)) << error;
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_DOUBLE_EQ(info.Seconds(), 10.0);
}

TEST(OggFile, RefusesWhatIsNotOggVorbis) {
    SoundFolder folder;
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"riff.ogg", "RIFF....WAVEfmt ", "not an Ogg file"},
        {"short.ogg", "OggS", "not an Ogg file"},
        {"flac.ogg", Page(0, "\x7f" "FLAC" + std::string(20, '\0')), "not Ogg Vorbis"},
        {"silent.ogg", Page(0, VorbisId(0, 44100)), "a Vorbis header without channels or rate"},
    };
    for (const auto& c : cases) {
        Write(folder.Path(c.name), c.bytes);
        platform::WavInfo info;
        std::string error;
        EXPECT_FALSE(platform::ReadOggInfo(folder.Path(c.name), info, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    platform::WavInfo info;
    std::string error;
    EXPECT_FALSE(platform::ReadOggInfo(folder.Path("none.ogg"), info, error));
}

TEST(OggFile, ASoundWithoutAWavIsItsOggAndAWavWinsWhereBothAre) {
    SoundFolder folder;
    Write(folder.Path("music.ogg"), Page(0, VorbisId(2, 44100)) + Page(441000, "a"));
    folder.Write("both", 0.5, 1, [](double) { return 0.0; });
    Write(folder.Path("both.ogg"), Page(0, VorbisId(2, 44100)) + Page(441000, "a"));
    platform::NullAudio audio(folder.Root());
    EXPECT_DOUBLE_EQ(audio.ClipSeconds(audio.LoadClip("music")), 10.0);
    EXPECT_DOUBLE_EQ(audio.ClipSeconds(audio.LoadClip("both")), 0.5);
}

} // namespace
