/*
 * Builds 16-bit PCM WAV files inside a temporary folder that lives as long as its SoundFolder.
 * Data passes down through three writers: Write samples a function of time, WriteRaw wraps samples
 * in a format chunk and a data chunk, and WriteChunks lays out the RIFF container and saves it. A
 * test can enter at whichever level it needs, down to damaged files. Numbers go through PutU16 and
 * PutU32, which emit little-endian bytes whatever the host's order.
 */
#pragma once
// Test sounds: a fresh temp folder with WAV files made from a function of time, so a test
// knows every sample it will hear.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace audio_test {

class SoundFolder {
public:
    SoundFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "skyreach-audio-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and the pointer it
        // returns points into `pattern`; the name must be copied before that string dies.
        char* made = mkdtemp(pattern.data());
        root_ = made != nullptr ? made : "";
    }
    ~SoundFolder() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would delete the folder while the first owner still used it.
    SoundFolder(const SoundFolder&) = delete;
    SoundFolder& operator=(const SoundFolder&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& file) const { return root_ + "/" + file; }

    // A 16-bit WAV of `seconds` at 44.1 kHz whose every channel follows `wave` (full scale 1).
    void Write(const std::string& name, double seconds, int channels,
               const std::function<double(double)>& wave) const {
        const auto frames = static_cast<std::uint32_t>(std::llround(seconds * 44100.0));
        std::vector<std::int16_t> samples;
        for (std::uint32_t f = 0; f < frames; ++f) {
            const double value = wave(f / 44100.0);
            for (int c = 0; c < channels; ++c) {
                // `wave` must stay within -1 to 1 or the result does not fit 16 bits. A value of
                // 0.5 gives 16383.5, which lround takes to 16384.
                samples.push_back(static_cast<std::int16_t>(std::lround(value * 32767.0)));
            }
        }
        WriteRaw(name + ".wav", samples, channels);
    }

    // The same with any chunks (each: four-letter id, then its bytes) around the samples.
    void WriteRaw(const std::string& file, const std::vector<std::int16_t>& samples, int channels,
                  std::uint16_t format = 1) const {
        std::string fmt;
        PutU16(fmt, format);
        PutU16(fmt, static_cast<std::uint32_t>(channels));
        PutU32(fmt, 44100);
        // Bytes per second, then bytes per frame below: stereo gives 176400 and 4.
        PutU32(fmt, 44100u * static_cast<std::uint32_t>(channels) * 2u);
        PutU16(fmt, static_cast<std::uint32_t>(channels) * 2u);
        PutU16(fmt, 16);
        std::string data;
        for (std::int16_t s : samples) {
            PutU16(data, static_cast<std::uint16_t>(s));
        }
        WriteChunks(file, {{"fmt ", fmt}, {"data", data}});
    }

    void WriteChunks(const std::string& file,
                     const std::vector<std::pair<std::string, std::string>>& chunks,
                     std::uint32_t cutBytes = 0) const {
        std::string body = "WAVE";
        for (const auto& [id, bytes] : chunks) {
            body += id;
            PutU32(body, static_cast<std::uint32_t>(bytes.size()));
            body += bytes;
            // RIFF chunks start on even offsets. The pad byte is not counted in the chunk's own
            // size: 7 bytes are stored as size 7 but take up 8.
            if (bytes.size() % 2 == 1) {
                body += '\0';
            }
        }
        std::string all = "RIFF";
        PutU32(all, static_cast<std::uint32_t>(body.size()));
        all += body;
        // The cut comes after the sizes are written, so the headers still promise the full length.
        // `cutBytes` must not exceed the file's size.
        all.resize(all.size() - cutBytes);
        std::ofstream out(Path(file), std::ios::binary | std::ios::trunc);
        out.write(all.data(), static_cast<std::streamsize>(all.size()));
    }

    static void PutU16(std::string& out, std::uint32_t value) {
        out += static_cast<char>(value & 0xff);
        out += static_cast<char>((value >> 8) & 0xff);
    }
    static void PutU32(std::string& out, std::uint32_t value) {
        PutU16(out, value & 0xffff);
        PutU16(out, value >> 16);
    }

private:
    std::string root_;
};

inline double Sine(double hz, double level, double t) {
    return level * std::sin(2.0 * 3.14159265358979323846 * hz * t);
}

} // namespace audio_test
