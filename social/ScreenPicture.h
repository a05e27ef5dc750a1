#pragma once
// The screen as drawn this frame, as PNG bytes: what the share capture and the player's
// screenshots save. Call it after the frame's drawing (at the end of the frame); empty, with
// a warning naming `who`, when there is no renderer or nothing could be read.

#include <cstdint>
#include <string_view>
#include <vector>

std::vector<std::uint8_t> ScreenAsPng(std::string_view who);
