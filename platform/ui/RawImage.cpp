/*
 * Describes the aspect flag alone; the texture is set through SetTexture.
 */
#include "platform/ui/RawImage.h"

namespace platform {

void RawImage::Describe(TypeBuilder<RawImage>& t) {
    t.Field("preserveAspect", &RawImage::preserveAspect);
}

} // namespace platform
