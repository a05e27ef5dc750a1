#pragma once
// The facts of an Ogg Vorbis file the audio layer needs without decoding it: sample rate,
// channels and length (the last page's granule position is the stream's sample count). The
// web build ships its music as Ogg Vorbis; SDL_mixer decodes it.

#include "platform/audio/WavFile.h"

#include <string>

namespace platform {

// False, with the reason in `error`, when the file is missing or not Ogg Vorbis.
bool ReadOggInfo(const std::string& path, WavInfo& info, std::string& error);

} // namespace platform
