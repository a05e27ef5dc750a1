// Reading WAV files as the null backend (lengths) and the synth tests (samples) do: plain
// files, files with extra chunks, cut-off files, and files that are not integer PCM.

#include "SoundFiles.h"

#include "platform/audio/WavFile.h"

#include <gtest/gtest.h>

namespace {

using audio_test::SoundFolder;

// A 16-byte format chunk with a free choice of tag, channels and depth, so a test can describe
// layouts that WriteRaw, fixed at 16 bits, cannot. The division is integral: one channel of 12
// bits yields a frame size of 1 byte.
std::string FormatChunk(std::uint16_t format, int channels, int bits) {
    std::string fmt;
    SoundFolder::PutU16(fmt, format);
    SoundFolder::PutU16(fmt, static_cast<std::uint32_t>(channels));
    SoundFolder::PutU32(fmt, 44100);
    SoundFolder::PutU32(fmt, 44100u * static_cast<std::uint32_t>(channels * bits / 8));
    SoundFolder::PutU16(fmt, static_cast<std::uint32_t>(channels * bits / 8));
    SoundFolder::PutU16(fmt, static_cast<std::uint32_t>(bits));
    return fmt;
}

TEST(WavFile, ReadsLengthAndSamples) {
    SoundFolder folder;
    // Eight values over two channels make four frames. Both ends of the 16-bit range are included,
    // so a sign or byte-order slip would show.
    const std::vector<std::int16_t> samples = {0, 1000, -1000, 32767, -32768, 7, 8, 9};
    folder.WriteRaw("a.wav", samples, 2);
    platform::WavInfo info;
    std::vector<std::int16_t> read;
    std::string error;
    ASSERT_TRUE(platform::ReadWav16(folder.Path("a.wav"), info, read, error)) << error;
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_EQ(info.frames, 4u);
    EXPECT_EQ(read, samples);
}

// Metadata chunks before the format and an odd-sized one (padded) are skipped; a data chunk
// longer than the file counts the frames that are really there.
TEST(WavFile, SkipsOtherChunksAndCountsWhatATruncatedFileHolds) {
    SoundFolder folder;
    const std::string data(4000, '\0');
    // The 7-byte chunk needs a pad byte; a reader that forgot it would look for the format chunk
    // one byte early. Mono 16-bit frames take 2 bytes, so 4000 bytes hold 2000.
    folder.WriteChunks(
        "meta.wav",
        {{"LIST", std::string(7, 'x')}, {"fmt ", FormatChunk(1, 1, 16)}, {"data", data}});
    // The data header still says 4000 bytes but 3000 remain, and at 4 bytes per stereo frame that
    // is 750 frames.
    folder.WriteChunks("cut.wav", {{"fmt ", FormatChunk(1, 2, 16)}, {"data", data}}, 1000);
    platform::WavInfo info;
    std::string error;
    ASSERT_TRUE(platform::ReadWavInfo(folder.Path("meta.wav"), info, error)) << error;
    EXPECT_EQ(info.frames, 2000u);
    ASSERT_TRUE(platform::ReadWavInfo(folder.Path("cut.wav"), info, error)) << error;
    EXPECT_EQ(info.frames, 750u);
    EXPECT_NEAR(info.Seconds(), 750.0 / 44100.0, 1e-12);
}

TEST(WavFile, RefusesWhatItCannotPlayAndSaysWhy) {
    SoundFolder folder;
    const std::string data(400, '\0');
    folder.WriteChunks("float.wav", {{"fmt ", FormatChunk(3, 1, 32)}, {"data", data}});
    folder.WriteChunks("nodata.wav", {{"fmt ", FormatChunk(1, 1, 16)}});
    folder.WriteChunks("odd.wav", {{"fmt ", FormatChunk(1, 1, 12)}, {"data", data}});
    folder.WriteChunks("eight.wav", {{"fmt ", FormatChunk(1, 1, 8)}, {"data", data}});
    {
        // The inner scope closes the stream, so the text is on disk before it is read back.
        std::ofstream text(folder.Path("text.wav"));
        text << "not a sound at all";
    }
    // Each reason is a fragment looked for inside the error message, so the rest of the wording
    // may change. No file is written for the last case.
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {{"float.wav", "not integer PCM"},
                 {"nodata.wav", "no \"data\" chunk"},
                 {"odd.wav", "unsupported layout"},
                 {"text.wav", "is not a WAV file"},
                 {"missing.wav", "cannot open"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Fresh objects for each case keep an earlier message from satisfying a later check.
        platform::WavInfo info;
        std::string error;
        EXPECT_FALSE(platform::ReadWavInfo(folder.Path(c.file), info, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    platform::WavInfo info;
    std::vector<std::int16_t> samples;
    std::string error;
    // Eight-bit PCM separates the two readers: its length can be read, but ReadWav16 refuses it
    // because it delivers 16-bit samples.
    EXPECT_TRUE(platform::ReadWavInfo(folder.Path("eight.wav"), info, error)) << error;
    EXPECT_FALSE(platform::ReadWav16(folder.Path("eight.wav"), info, samples, error));
    EXPECT_NE(error.find("not 16-bit"), std::string::npos) << error;
}

} // namespace
