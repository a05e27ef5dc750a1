/*
 * Draws a frame into a memory image through the renderer, then saves it as a PNG, stopping at the
 * first step that fails.
 */
#include "platform/log/Log.h"
#include "platform/render/Capture.h"
#include "platform/render/ImageCodec.h"

namespace platform {

bool CaptureToFile(Renderer& renderer, const FrameDesc& frame, const std::string& path,
                   int multiplier) {
    Image image;
    if (!renderer.RenderToImage(frame, multiplier, image)) {
        Log::Error("render: no capture written to \"" + path + "\", the frame was not drawn");
        return false;
    }
    // SavePng logs its own reason for failing, so no second message is added here.
    if (!SavePng(image, path)) {
        return false;
    }
    Log::Info("render: capture of " + std::to_string(image.width) + " x " +
              std::to_string(image.height) + " written to \"" + path + "\"");
    return true;
}

} // namespace platform
