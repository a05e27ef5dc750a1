/*
 * Fills a type registry with the user-interface enumerations and components, tying each C++ type
 * to the name scene files use for it. One function does it all, keeps no state of its own and
 * works only on the registry it is given. The enumerations go in first, then the components, with
 * the abstract Graphic ahead of the three types that name it as their base.
 */
#include "platform/ui/UiTypes.h"

#include "platform/scene/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CoversPanels.h"
#include "platform/ui/FadeIn.h"
#include "platform/ui/PanelManager.h"
#include "platform/ui/PhoneText.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiScreen.h"

namespace platform {

void RegisterUiTypes(TypeRegistry& registry) {
    // These numbers match the ones the GL fill shader tests: 0 and 1 are measured as boxes, 2 and
    // 3 as round shapes.
    registry.Enum<ImageShape>("ImageShape",
                              {{"RECTANGLE", 0}, {"ROUNDED", 1}, {"CIRCLE", 2}, {"RING", 3}});
    registry.Enum<FillMethod>("FillMethod", {{"NONE", 0}, {"RADIAL", 1}, {"HORIZONTAL", 2}});
    registry.Enum<FillOrigin>("FillOrigin", {{"BOTTOM", 0}, {"RIGHT", 1}, {"TOP", 2}, {"LEFT", 3}});
    // Numbered row by row, so value / 3 is the row and value % 3 the column: MIDDLE_RIGHT is 5,
    // row 1 and column 2.
    registry.Enum<TextAlignment>("TextAlignment", {{"UPPER_LEFT", 0},
                                                   {"UPPER_CENTER", 1},
                                                   {"UPPER_RIGHT", 2},
                                                   {"MIDDLE_LEFT", 3},
                                                   {"MIDDLE_CENTER", 4},
                                                   {"MIDDLE_RIGHT", 5},
                                                   {"LOWER_LEFT", 6},
                                                   {"LOWER_CENTER", 7},
                                                   {"LOWER_RIGHT", 8}});
    registry.Enum<PanelTransition>("PanelTransition",
                                   {{"NONE", 0}, {"SCALE", 1}, {"POP", 2}, {"SLIDE", 3}});

    registry.Register<Canvas>("Canvas");
    registry.Register<UiRect>("UiRect");
    registry.Register<RectMask>("RectMask");
    registry.RegisterAbstract<Graphic>("Graphic");
    // Scene files say Image, while the C++ type is UiImage.
    registry.Register<UiImage, Graphic>("Image");
    registry.Register<RawImage, Graphic>("RawImage");
    registry.Register<Text, Graphic>("Text");
    registry.Register<Button>("Button");
    registry.Register<PanelManager>("PanelManager");
    registry.Register<UiScreen>("UiScreen");
    registry.Register<Slider>("Slider");
    registry.Register<DesktopOnly>("DesktopOnly");
    registry.Register<PhoneText>("PhoneText");
    registry.Register<CoversPanels>("CoversPanels");
    registry.Register<FadeIn>("FadeIn");
}

} // namespace platform
