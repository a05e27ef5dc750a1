/*
 * Registers the colour, alpha and press flag under the names descriptions use.
 */
#include "platform/ui/Graphic.h"

namespace platform {

void Graphic::Describe(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color);
    t.Field("alpha", &Graphic::alpha);
    t.Field("raycastTarget", &Graphic::raycastTarget);
}

} // namespace platform
