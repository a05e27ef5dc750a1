#pragma once
// Registers the user-interface components (Canvas, UiRect, Image, RawImage, Text, Button,
// PanelManager, RectMask) and their enumerations under their scene-file names.
//
// Enumerations, as scene files write them:
//   ImageShape      RECTANGLE, ROUNDED, CIRCLE, RING
//   FillMethod      NONE, RADIAL, HORIZONTAL
//   FillOrigin      BOTTOM, RIGHT, TOP, LEFT
//   TextAlignment   UPPER_LEFT, UPPER_CENTER, UPPER_RIGHT, MIDDLE_LEFT, MIDDLE_CENTER,
//                   MIDDLE_RIGHT, LOWER_LEFT, LOWER_CENTER, LOWER_RIGHT
//   PanelTransition NONE, SCALE, POP, SLIDE

namespace platform {
class TypeRegistry;
void RegisterUiTypes(TypeRegistry& registry);
} // namespace platform
