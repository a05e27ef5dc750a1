#pragma once
// The random choices of what a tunnel piece holds (door groups, moving parts) are drawn where
// the piece's layout says: from the shared source in the three modes, and in the daily
// tunnel from a source made for the one choice, seeded from the piece's own seed, the part's
// place in the piece and what is being chosen. Those choices are made when the ship comes
// near, in whatever order the frames bring them; a source per choice keeps the day's tunnel
// the same however the ship flew and at any frame rate.

#include "platform/scene/Component.h"

#include <cstdint>

// What a draw chooses, so that two choices of one part never share their numbers.
enum class LayoutChoice : uint32_t { Door = 1, Direction = 2, Rotation = 3 };

// A uniform draw in [lo, hi] for `drawer`'s choice. Allocates nothing.
int32_t LayoutDraw(const platform::Component& drawer, LayoutChoice choice, int32_t lo, int32_t hi);
