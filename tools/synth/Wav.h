#pragma once
// Writes a sound as a 16-bit PCM WAV file: the format every audio backend reads without help.

#include "tools/synth/Render.h"

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// The 16-bit samples of a sound: rounded, and clamped at full scale so that a sample a hair
// above it cannot wrap around to the opposite sign.
std::vector<int16_t> ToPcm16(const Sound& sound);

// Writes the file whole; on failure returns false and says why in `error`.
bool WriteWav(const std::string& path, const Sound& sound, std::string& error);

} // namespace synth
