/*
 * Draws frames with OpenGL: every camera goes through a RenderQueue, its world matrices are
 * uploaded in one go, and each batch becomes one instanced draw. Meshes and textures live in
 * arrays indexed by handle id, where id 0 is the null handle. A frame is Render(), then
 * FinishFrame(), which copies a multisampled picture to the window; reading pixels comes after
 * Render(). Captures reuse Render() on a framebuffer of their own and put the on-screen bindings
 * and figures back. Depth clears of cameras that draw nothing are postponed and often dropped. The
 * context must be current throughout, destruction included.
 */
#include "platform/render/gl/GlRenderer.h"

#include "platform/render/gl/GlProgram.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/render/gl/GlApi.h"

#include "platform/log/Log.h"
#include "platform/render/Capture.h"

namespace platform {
namespace {

// A starting size, not a limit: 1024 matrices of 64 bytes take 64 KiB, and UploadInstances() grows
// the buffer when a camera needs more.
constexpr std::size_t kInitialInstances = 1024;
// Desktop GL's samples-passed query. Named here, not through the desktop header's name, and
// read with the entry points GLES 3.0 shares, so the backend keeps within that subset.
constexpr GLenum kSamplesPassed = 0x8914;

// True when each triangle's three corners share one normal: the mesh's faces are flat, so
// their light is one value per face.
bool HasFlatFaces(const MeshData& mesh) {
    // The normals are compared exactly, so corners that differ by a rounding error make the mesh
    // count as smooth. Indices are used unchecked, which is why CreateMesh() validates the mesh
    // before asking.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::vec3& a = mesh.normals[mesh.indices[i]];
        if (mesh.normals[mesh.indices[i + 1]] != a || mesh.normals[mesh.indices[i + 2]] != a) {
            return false;
        }
    }
    return true;
}

// A texture with its full mipmap chain, from tightly packed rows in the given format.
GLuint MakeTexture(int width, int height, const std::uint8_t* pixels,
                   GLint internalFormat = GL_RGBA8, GLenum format = GL_RGBA) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL assumes rows padded to 4 bytes by default. An RGB row 5 pixels wide is 15 bytes, so
    // without this GL would step 16 and shear the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// Levels in a full mipmap chain: halving down to 1 x 1.
int MipLevelCount(glm::ivec2 size) {
    int levels = 1;
    // The longer side decides, and odd sizes round down as GL does: 5 x 3 goes 5, 2, 1 and has 3
    // levels.
    for (int longest = std::max(size.x, size.y); longest > 1; longest /= 2) {
        ++levels;
    }
    return levels;
}

// GL may hold several error flags at once and glGetError hands out one per call, hence the loop.
// Call it just before the operation whose error is to be examined.
void DropGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
        // Errors left by earlier calls would be taken for the next call's.
    }
}

// The framebuffer's alpha is whatever clear colours and blending left there, and would show as
// transparency in a saved picture. Alpha is the fourth byte of each pixel, so the walk starts at
// 3.
void MakeOpaque(Image& image) {
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        image.rgba[i] = 255;
    }
}

std::string SizeText(glm::ivec2 size) {
    return std::to_string(size.x) + " x " + std::to_string(size.y);
}

} // namespace

// Returns null when Init() fails. The partly built renderer is then destroyed here, so the
// destructor has to cope with Init() having stopped at any step.
std::unique_ptr<GlRenderer> GlRenderer::Create() {
    std::unique_ptr<GlRenderer> renderer(new GlRenderer());
    if (!renderer->Init()) {
        return nullptr;
    }
    return renderer;
}

bool GlRenderer::Init() {
    // Comes first because the shaders and buffers made below rely on features of these versions.
    if (!gl::ContextIsRecentEnough("render")) {
        return false;
    }
    shading_ = MakeSurfaceShading();
    if (!shading_->Init()) {
        return false;
    }
    glGenBuffers(1, &instanceBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    instanceCapacity_ = kInitialInstances;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(glm::mat4)),
                 nullptr, GL_STREAM_DRAW);
    // Stands in for a material's texture when it has none or when the texture has been destroyed,
    // see ApplyMaterial().
    const std::uint8_t white[4] = {255, 255, 255, 255};
    whiteTexture_ = MakeTexture(1, 1, white);
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    maxSamples_ = most;
    return true;
}

int GlRenderer::DeviceChoiceOfSamples() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, from which a string view must not be made.
    return DeviceSamples(name != nullptr ? name : "");
}

void GlRenderer::SetSamples(int samples) {
    // Two steps, so that the warning speaks only of the device's limit. Asking for 5 gives 4
    // wanted without a word; asking for 8 on a device with at most 4 gives 8 wanted and 4 used,
    // and that is logged.
    const int wanted = SupportedSamples(samples, 8);
    samples_ = SupportedSamples(wanted, maxSamples_);
    if (samples_ != wanted) {
        Log::Warning("render: " + std::to_string(wanted) + " samples per pixel asked, the device "
                     "offers " + std::to_string(maxSamples_) + "; " + std::to_string(samples_) +
                     " used");
    }
    // A change to another non-zero count frees nothing here: BindTarget() sees that the picture's
    // sample count differs and makes it anew.
    if (samples_ == 0) {
        FreeMultisample();
    }
}

namespace {

// GLES resolves a multisampled picture only into a window of the very same format, so the
// picture's colour format follows the window's (desktop GL converts, and gets the same).
GLenum WindowColorFormat() {
    // A failed query leaves these values untouched, so the answer then falls back to GL_RGBA8.
    GLint red = 8;
    GLint alpha = 8;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window's colour buffer goes by a different attachment name in each API, and the wrong
    // one is an error.
    const GLenum back = epoxy_is_desktop_gl() ? GL_BACK_LEFT : GL_BACK;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, back,
                                          GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, back,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
    // Examples: 5 red bits give GL_RGB565, 8 red bits without alpha give GL_RGB8, and 8 with alpha
    // give GL_RGBA8.
    if (red > 0 && red <= 5) {
        return GL_RGB565;
    }
    return alpha > 0 ? GL_RGBA8 : GL_RGB8;
}

} // namespace

// Replaces the multisampled picture with one of this size and the current sample count. On failure
// samples_ becomes 0, so drawing goes straight to the window and the attempt is not repeated every
// frame; a later SetSamples() may turn it on again.
bool GlRenderer::MakeMultisample(glm::ivec2 size) {
    FreeMultisample();
    Multisample& m = multisample_;
    const GLenum colorFormat = WindowColorFormat();
    // Comes after the window query, whose own errors would otherwise be blamed on the allocations
    // below.
    DropGlErrors();
    glGenFramebuffers(1, &m.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m.framebuffer);
    glGenRenderbuffers(1, &m.color);
    glBindRenderbuffer(GL_RENDERBUFFER, m.color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, colorFormat, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.color);
    glGenRenderbuffers(1, &m.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m.depth);
    // Depth and colour must have the same number of samples, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, size.x,
                                     size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Both checks are needed: running out of memory is reported as a GL error, while a combination
    // the device does not support shows in the framebuffer's status.
    const GLenum error = glGetError();
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (error != GL_NO_ERROR || status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("render: no " + std::to_string(samples_) + "-sample picture of " +
                     SizeText(size) + " (" +
                     (error == GL_OUT_OF_MEMORY ? std::string("out of memory")
                                                : "framebuffer status " + std::to_string(status)) +
                     "); smooth edges are off");
        FreeMultisample();
        samples_ = 0;
        return false;
    }
    // Recorded on success only; BindTarget() compares these two with what it needs to decide
    // whether the picture can be kept.
    m.size = size;
    m.samples = samples_;
    return true;
}

void GlRenderer::FreeMultisample() {
    Multisample& m = multisample_;
    if (m.framebuffer != 0) {
        glDeleteFramebuffers(1, &m.framebuffer);
        glDeleteRenderbuffers(1, &m.color);
        glDeleteRenderbuffers(1, &m.depth);
    }
    // Forgetting size and sample count makes BindTarget() build a new picture, and forgetting
    // `resolved` makes FinishFrame() check the first copy of that one again.
    m = {};
}

// Binds the multisampled picture when smooth edges are on, a first frame has been finished and the
// screen has a size; otherwise the window. drawingMultisampled_ records which, and tells
// FinishFrame() and ReadPixels() whether a copy is still due.
void GlRenderer::BindTarget() {
    drawingMultisampled_ = false;
    if (samples_ > 0 && firstFrameDone_ && screen_.x > 0 && screen_.y > 0) {
        if ((multisample_.size != screen_ || multisample_.samples != samples_) &&
            !MakeMultisample(screen_)) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, multisample_.framebuffer);
        drawingMultisampled_ = true;
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::FinishFrame() {
    // Set even when there is nothing to copy, since this is what allows BindTarget() to use
    // multisampling from the next frame on.
    firstFrameDone_ = true;
    if (!drawingMultisampled_) {
        return;
    }
    // Cleared before the copy so that a second call in the same frame does nothing. That happens
    // when ReadPixels() has already finished the frame.
    drawingMultisampled_ = false;
    // Whether the window takes the copy is known from the first one: later copies are of the
    // same picture into the same window. Asking for GL's error waits for the driver (in a
    // browser, a call to the GPU process and back), so it is asked that once.
    const bool check = !multisample_.resolved;
    if (check) {
        DropGlErrors();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample_.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const glm::ivec2 size = multisample_.size;
    // Source and destination rectangles are identical because a multisampled source cannot be
    // scaled. The copy also obeys the scissor test, which Render() switches off at its end.
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    const GLenum error = check ? glGetError() : GL_NO_ERROR;
    // Leaves the window bound for reading and drawing, so ReadPixels() finds the resolved picture
    // there.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    multisample_.resolved = true;
    if (error != GL_NO_ERROR) {
        // GLES resolves only into a window of the very same format; this one is not.
        Log::Warning("render: the smooth-edges picture cannot be copied to the window (GL "
                     "error " + std::to_string(error) + "); smooth edges are off");
        FreeMultisample();
        samples_ = 0;
    }
}

// Destroying a handle twice is harmless, so the loops need not know which meshes and textures were
// freed earlier. They start at 1 because id 0 is the null handle.
GlRenderer::~GlRenderer() {
    for (std::size_t id = 1; id < meshes_.size(); ++id) {
        DestroyMesh({static_cast<std::uint32_t>(id)});
    }
    for (std::size_t id = 1; id < textures_.size(); ++id) {
        DestroyTexture({static_cast<std::uint32_t>(id)});
    }
    FreeMultisample();
    CountSamples(false);
    glDeleteTextures(1, &whiteTexture_);
    glDeleteBuffers(1, &instanceBuffer_);
}

// Puts another shading in place and hands the previous one back to the caller, who then owns it.
// Unlike in Init(), the new one's Init() is not called here. It must not be null, as the next
// camera that draws calls through it.
std::unique_ptr<GlSurfaceShading> GlRenderer::SwapShading(
    std::unique_ptr<GlSurfaceShading> shading) {
    std::swap(shading, shading_);
    return shading;
}

// Interleaves the vertices into one buffer and records the whole layout in a vertex array, so that
// drawing needs to bind just that. Handles are positions in meshes_ and are not reused after
// DestroyMesh(), so an old handle cannot come to mean a newer mesh.
MeshHandle GlRenderer::CreateMesh(const MeshData& mesh) {
    if (!mesh.IsValid() || mesh.indices.empty()) {
        Log::Error("render: mesh refused, it is empty, its arrays disagree or an index is out "
                   "of range");
        return {};
    }
    std::vector<float> vertices;
    vertices.reserve(mesh.VertexCount() * 8);
    for (std::size_t i = 0; i < mesh.VertexCount(); ++i) {
        const glm::vec3& p = mesh.positions[i];
        const glm::vec3& n = mesh.normals[i];
        const glm::vec2& t = mesh.uvs[i];
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
    }
    GlMesh gl;
    gl.indexCount = static_cast<GLsizei>(mesh.indices.size());
    gl.flat = HasFlatFaces(mesh);
    glGenVertexArrays(1, &gl.vao);
    glBindVertexArray(gl.vao);
    glGenBuffers(1, &gl.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    // A vertex is 8 floats, 32 bytes: position at byte 0, normal at 12, texture coordinates at 24.
    // The order must match the insert above.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(kSurfacePositionLocation);
    glVertexAttribPointer(kSurfacePositionLocation, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(kSurfaceNormalLocation);
    glVertexAttribPointer(kSurfaceNormalLocation, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(kSurfaceUvLocation);
    glVertexAttribPointer(kSurfaceUvLocation, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    // A matrix attribute takes four consecutive locations, one per column. The divisor of 1
    // advances them per instance instead of per vertex. Their pointers are left to
    // PointInstances(), because they depend on the batch.
    for (GLuint column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(kSurfaceWorldLocation + column);
        glVertexAttribDivisor(kSurfaceWorldLocation + column, 1);
    }
    glGenBuffers(1, &gl.indexBuffer);
    // The index buffer's binding is stored in the vertex array that is bound, so this has to
    // happen before the vertex array is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    meshes_.push_back(gl);
    // Pushed together with meshes_ so that one id indexes both. The queue culls by these bounds,
    // computed once here from the mesh's data.
    meshInfo_.push_back({true, mesh.ComputeBounds()});
    return {static_cast<std::uint32_t>(meshes_.size() - 1)};
}

void GlRenderer::DestroyMesh(MeshHandle mesh) {
    if (mesh.id == 0 || mesh.id >= meshes_.size() || !meshInfo_[mesh.id].live) {
        return;
    }
    GlMesh& gl = meshes_[mesh.id];
    glDeleteVertexArrays(1, &gl.vao);
    glDeleteBuffers(1, &gl.vertexBuffer);
    glDeleteBuffers(1, &gl.indexBuffer);
    gl = {};
    // The queue skips items whose mesh is not live, so draw items that still name this one are
    // counted as skipped and never reach DrawBatches().
    meshInfo_[mesh.id].live = false;
}

TextureHandle GlRenderer::CreateTexture(const Image& image) {
    if (!image.IsValid()) {
        Log::Error("render: texture refused, the image has no pixels or the wrong size");
        return {};
    }
    return AddTexture(MakeTexture(image.width, image.height, image.rgba.data()),
                      {image.width, image.height});
}

// Takes ownership of the GL texture. The two arrays grow together so that one id indexes both.
TextureHandle GlRenderer::AddTexture(std::uint32_t name, glm::ivec2 size) {
    textures_.push_back(name);
    textureSizes_.push_back(size);
    return {static_cast<std::uint32_t>(textures_.size() - 1)};
}

void GlRenderer::DestroyTexture(TextureHandle texture) {
    if (texture.id == 0 || texture.id >= textures_.size() || textures_[texture.id] == 0) {
        return;
    }
    glDeleteTextures(1, &textures_[texture.id]);
    // Name 0 marks the slot as freed. Materials that still hold the handle are drawn with the
    // white texture from then on.
    textures_[texture.id] = 0;
}

void GlRenderer::Render(const FrameDesc& frame) {
    // screen_ and tint_ are kept as members because the clears, viewports and uniforms below use
    // them, and ReadPixels() needs the size later.
    screen_ = frame.screen;
    tint_ = frame.tint;
    stats_ = {};
    passSamples_ = {};
    // For a capture DrawOffscreen() has bound its own framebuffer, which must stay bound.
    if (!offscreen_) {
        BindTarget();
    }
    glEnable(GL_DEPTH_TEST);
    // Lets a surface at exactly the stored depth pass, so of two that coincide the one drawn later
    // shows.
    glDepthFunc(GL_LEQUAL);
    // The view matrix mirrors z, so counter-clockwise mesh triangles arrive clockwise.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // glClear ignores the viewport but obeys the scissor box, so this is what confines a camera's
    // clear to its rectangle.
    glEnable(GL_SCISSOR_TEST);
    if (frame.cameras.empty()) {
        // With no camera the picture is black, and black under the tint is tint.rgb itself. The
        // size is kept at 1 or more because GL rejects a negative one. This clears the depth of
        // the whole screen, so nothing remains owed.
        glScissor(0, 0, std::max(screen_.x, 1), std::max(screen_.y, 1));
        glClearColor(tint_.x, tint_.y, tint_.z, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        depthClearOwed_ = false;
    }
    SortCamerasByDepth(frame.cameras, cameraOrder_);
    for (std::size_t i = 0; i < cameraOrder_.size(); ++i) {
        if (!HiddenByALaterCamera(frame.cameras, cameraOrder_, i, screen_)) {
            RenderCamera(frame.cameras[cameraOrder_[i]], frame);
        }
    }
    // Back to plain state for what follows: a scissor box left on would crop the copy in
    // FinishFrame(), and a depth mask left off would make later depth clears do nothing.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    if (stats_.skipped > 0 && !warnedSkipped_) {
        warnedSkipped_ = true;
        Log::Warning("render: draw items without a live mesh or a material were skipped (" +
                     std::to_string(stats_.skipped) + " this frame); told once");
    }
}

void GlRenderer::RenderCamera(const CameraView& camera, const FrameDesc& frame) {
    const PixelRect rect = ViewportPixels(camera.params, screen_);
    // An opaque tint: the clear is the tint's colour already, and every surface would be too.
    const bool hidden = TintHidesThePicture(tint_);
    // When the tint hides everything the queue is not built and still holds an earlier camera's
    // result, so `hidden` must be tested before the queue is looked at.
    if (!hidden) {
        queue_.Build(camera, screen_, frame.items, meshInfo_);
        queue_.AddTo(stats_);
    }
    const bool draws = !hidden && !queue_.Instances().empty();
    if (camera.params.clearMode == ClearMode::DepthOnly && !draws) {
        // A camera over the picture that shows nothing this frame (the joystick's, at the
        // menu): its depth clear alone would cost a pass over every pixel of its view.
        OweDepthClear(rect);
        return;
    }
    Clear(camera.params, rect);
    if (!draws) {
        return;
    }
    // View, matrices and material state are set up once for both passes, since the queue keeps
    // opaque and transparent instances in one array.
    SetCameraUniforms(camera, frame);
    UploadInstances();
    // Materials are recognised by address, so the memory must not outlive the camera: by the next
    // one another texture may be bound, or the material at that address may have changed.
    lastMaterial_ = nullptr;
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    DrawPass(queue_.Opaque(), passSamples_.opaque);
    glEnable(GL_BLEND);
    // Colour blends by the source's alpha, but alpha itself uses a factor of one so that opaque
    // stays opaque: 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 +
    // 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are tested against the opaque depth but do not write their own, so they
    // cannot hide one another. The mask stays off afterwards, and Clear() turns it on again for
    // the next camera.
    glDepthMask(GL_FALSE);
    DrawPass(queue_.Transparent(), passSamples_.transparent);
}

// The query object doubles as the switch: DrawPass() counts while it exists. Returns whether the
// request was met, so switching off, or on when already on, returns true.
bool GlRenderer::CountSamples(bool on) {
    if (!on) {
        if (sampleQuery_ != 0) {
            glDeleteQueries(1, &sampleQuery_);
            sampleQuery_ = 0;
        }
        return true;
    }
    if (sampleQuery_ != 0) {
        return true;
    }
    if (!epoxy_is_desktop_gl()) {
        Log::Warning("render: samples cannot be counted on GLES (it only tells whether any "
                     "passed); overdraw is not measured");
        return false;
    }
    glGenQueries(1, &sampleQuery_);
    return sampleQuery_ != 0;
}

void GlRenderer::DrawPass(std::span<const DrawBatch> batches, std::uint64_t& counted) {
    if (sampleQuery_ == 0 || batches.empty()) {
        DrawBatches(batches);
        return;
    }
    glBeginQuery(kSamplesPassed, sampleQuery_);
    DrawBatches(batches);
    glEndQuery(kSamplesPassed);
    GLuint samples = 0; // 32 bits: at 4K with 8 samples, 64 layers on every pixel to overflow
    // Waits until the GPU has drawn the pass, so frames are slower while counting is on.
    glGetQueryObjectuiv(sampleQuery_, GL_QUERY_RESULT, &samples);
    // Added, not assigned: Render() zeroes the counters once and all cameras of the frame sum into
    // them.
    counted += samples;
}

namespace {

// Shared edges count as covered. A rectangle at x 700 with width 200 ends at 900 and is not
// covered by one ending at 800.
bool Covers(const PixelRect& outer, const PixelRect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y &&
           outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

} // namespace

// Postpones a depth clear until something needs the depth. A single rectangle is remembered: if
// the new one covers the old, one clear will serve both; if not, the old one is paid now so that
// it is not lost.
void GlRenderer::OweDepthClear(const PixelRect& rect) {
    if (depthClearOwed_ && !Covers(rect, owedDepthClear_)) {
        PayOwedDepthClear();
    }
    depthClearOwed_ = true;
    owedDepthClear_ = rect;
}

void GlRenderer::PayOwedDepthClear() {
    if (!depthClearOwed_) {
        return;
    }
    depthClearOwed_ = false;
    const PixelRect& r = owedDepthClear_;
    // Moves the scissor box, so a caller that goes on drawing must set its own afterwards, as
    // Clear() does. The depth mask is needed too, because glClear does not touch the depth while
    // it is off.
    glScissor(r.x, r.y, r.width, r.height);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::Clear(const CameraParams& params, const PixelRect& rect) {
    // A clear of the depth over the owed rectangle makes the owed one needless; any other use
    // of the depth needs it paid first.
    if (depthClearOwed_) {
        // A colour clear counts here as well, since it clears the depth along with the colour.
        if (params.clearMode != ClearMode::Nothing && Covers(rect, owedDepthClear_)) {
            depthClearOwed_ = false;
        } else {
            PayOwedDepthClear();
        }
    }
    // The scissor box is the viewport, so a clear stays inside the camera's rectangle.
    glViewport(rect.x, rect.y, rect.width, rect.height);
    glScissor(rect.x, rect.y, rect.width, rect.height);
    // The previous camera's transparent pass leaves depth writes off, which would turn the depth
    // clear into nothing.
    glDepthMask(GL_TRUE);
    if (params.clearMode == ClearMode::Color) {
        // Surfaces get the tint through their uniforms; the clear colour has to be tinted here.
        // For example, a channel of 0.8 under a tint of 0.1 with alpha 0.5 becomes 0.8 * 0.5 + 0.1
        // = 0.5.
        const glm::vec3 c = glm::vec3(params.clearColor) * tint_.w + glm::vec3(tint_);
        glClearColor(c.x, c.y, c.z, params.clearColor.w);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (params.clearMode == ClearMode::DepthOnly) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

void GlRenderer::SetCameraUniforms(const CameraView& camera, const FrameDesc& frame) {
    SurfaceView view;
    view.viewProjection = ViewProjection(camera, screen_);
    view.cameraPosition = camera.position;
    // The direction may have any length but zero, which cannot be normalised.
    view.lightDirection = glm::normalize(frame.lighting.keyDirection);
    view.lightColor = frame.lighting.keyColor;
    // A negative ambient means the camera has none of its own and takes the frame's. Zero is a
    // real value: no ambient light.
    view.ambient = camera.params.ambient >= 0.0f ? camera.params.ambient : frame.lighting.ambient;
    view.fog = camera.params.fog;
    view.tint = tint_;
    shading_->SetView(view);
    // ApplyMaterial() binds to whichever texture unit is active, and another drawer in this
    // context may have left a different one selected.
    glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::UploadInstances() {
    const std::span<const glm::mat4> instances = queue_.Instances();
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    if (instances.size() > instanceCapacity_) {
        // At least doubling keeps reallocations rare as a scene grows: from 1024, a need for 1500
        // gives 2048, while 5000 gives 5000. The buffer does not shrink again.
        instanceCapacity_ = std::max(instances.size(), instanceCapacity_ * 2);
    }
    // Orphaning the old store lets the driver keep drawing from it while we fill a new one.
    const auto bytes = static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(glm::mat4));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(instances.size() * sizeof(glm::mat4)),
                    instances.data());
}

void GlRenderer::DrawBatches(std::span<const DrawBatch> batches) {
    for (const DrawBatch& batch : batches) {
        // Neither the id nor the material pointer is checked here: the queue has already dropped
        // items without a live mesh or a material.
        const GlMesh& mesh = meshes_[batch.mesh.id];
        // Comes before Use() because the shading is chosen partly by whether a usable texture was
        // found.
        const bool textured = ApplyMaterial(*batch.material);
        if (!shading_->Use({batch.material, textured, mesh.flat})) {
            continue; // the shading has said why, once
        }
        glBindVertexArray(mesh.vao);
        // Must follow the binding of the vertex array, which is where the attribute pointers are
        // stored.
        PointInstances(batch.firstInstance);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(batch.instanceCount));
        ++stats_.drawCalls;
    }
}

void GlRenderer::PointInstances(std::uint32_t firstInstance) {
    // ES 3.0 has no base-instance draws, so the matrix attributes are re-pointed per batch.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // A matrix is 64 bytes and a column 16, so a batch starting at instance 3 has its columns at
    // bytes 192, 208, 224 and 240, with a stride of 64 to the next instance.
    const std::size_t base = static_cast<std::size_t>(firstInstance) * sizeof(glm::mat4);
    for (GLuint column = 0; column < 4; ++column) {
        const std::size_t offset = base + column * sizeof(glm::vec4);
        glVertexAttribPointer(kSurfaceWorldLocation + column, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                              reinterpret_cast<const void*>(offset));
    }
}

bool GlRenderer::ApplyMaterial(const Material& material) {
    const std::uint32_t id = material.texture.id;
    // Worked out before the shortcut below, because the caller needs the answer even when no state
    // changes. Null, unknown and destroyed textures all count as untextured.
    const bool textured = id != 0 && id < textures_.size() && textures_[id] != 0;
    if (&material == lastMaterial_) {
        return textured;
    }
    lastMaterial_ = &material;
    glBindTexture(GL_TEXTURE_2D, textured ? textures_[id] : whiteTexture_);
    if (material.doubleSided) {
        // Culling is switched per material, so both branches are needed: the previous material may
        // have left it either way.
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
    }
    return textured;
}

// Reads from the framebuffer that is bound, which after Render() and FinishFrame() is the
// window's. The size is that of the last Render(); before the first one there is none and the call
// fails.
bool GlRenderer::ReadPixels(Image& out) {
    if (screen_.x <= 0 || screen_.y <= 0) {
        return false;
    }
    // Multisampled pixels cannot be read directly, so the picture is resolved into the window
    // first. The frame's own FinishFrame() then has nothing left to copy, and anything drawn in
    // between goes to the window without smooth edges.
    if (drawingMultisampled_) {
        FinishFrame();
    }
    if (!ReadFramebuffer(screen_, true, out)) {
        return false;
    }
    MakeOpaque(out);
    return true;
}

// Reads the bound read framebuffer into tightly packed RGBA rows, flipping them when the source is
// stored bottom row first. On failure `out` keeps its new size but its content means nothing.
bool GlRenderer::ReadFramebuffer(glm::ivec2 size, bool bottomRowFirst, Image& out) {
    out.width = size.x;
    out.height = size.y;
    const std::size_t row = static_cast<std::size_t>(size.x) * 4;
    out.rgba.resize(row * static_cast<std::size_t>(size.y));
    DropGlErrors();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // RGBA bytes are the format that OpenGL ES guarantees for reading ordinary colour buffers,
    // whatever their own format.
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    if (glGetError() != GL_NO_ERROR) {
        Log::Error("render: reading the frame back failed");
        return false;
    }
    if (!bottomRowFirst) {
        return true;
    }
    // GL gives a framebuffer's bottom row first; images keep the top row first.
    rowScratch_.resize(row);
    // Swaps rows from the outside in, through one scratch row. With 5 rows, 0 and 4 then 1 and 3
    // change places, and the middle one stays.
    for (int y = 0; y < size.y / 2; ++y) {
        std::uint8_t* top = out.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* bottom = out.rgba.data() + static_cast<std::size_t>(size.y - 1 - y) * row;
        std::copy(top, top + row, rowScratch_.begin());
        std::copy(bottom, bottom + row, top);
        std::copy(rowScratch_.begin(), rowScratch_.end(), bottom);
    }
    return true;
}

TextureHandle GlRenderer::CaptureScreenTexture(Image& pixels) {
    if (!ReadPixels(pixels)) {
        pixels = {};
        Log::Error("render: no frame has been drawn yet, nothing to capture into a texture");
        return {};
    }
    // The texture is uploaded from the pixels read, not copied inside GL, because the copy
    // would land bottom row first and textures here keep the top row first. A screen's alpha
    // means nothing, so the texture keeps RGB only.
    std::vector<std::uint8_t> rgb(pixels.rgba.size() / 4 * 3);
    // Copies three bytes out of every four, dropping alpha. The resulting rows need not be
    // multiples of 4 bytes, which MakeTexture() allows for.
    for (std::size_t from = 0, to = 0; from < pixels.rgba.size(); from += 4, to += 3) {
        std::copy_n(pixels.rgba.begin() + static_cast<std::ptrdiff_t>(from), 3,
                    rgb.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return AddTexture(MakeTexture(pixels.width, pixels.height, rgb.data(), GL_RGB8, GL_RGB),
                      {pixels.width, pixels.height});
}

glm::ivec2 GlRenderer::MaxOffscreenSize() const {
    GLint renderbuffer = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // An off-screen frame needs both a renderbuffer and a viewport of its size, so the smaller
    // limit holds on each axis.
    return {std::min(renderbuffer, viewport[0]), std::min(renderbuffer, viewport[1])};
}

bool GlRenderer::RenderToImage(const FrameDesc& frame, int multiplier, Image& out) {
    if (frame.screen.x <= 0 || frame.screen.y <= 0) {
        out = {};
        Log::Error("render: cannot capture a frame with no size");
        return false;
    }
    // The multiplier actually used; a 1280 x 720 screen at 4 gives 5120 x 2880.
    const int m = ClampCaptureMultiplier(frame.screen, multiplier, MaxOffscreenSize());
    // Copies the description, not the lists: cameras and items are spans, still borrowed from the
    // caller.
    FrameDesc scaled = frame;
    scaled.screen = frame.screen * m;
    // What the on-screen frame left bound and measured, put back afterwards so the window's
    // picture, ReadPixels and the stats stay those of the last Render().
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const glm::ivec2 screen = screen_;
    const FrameStats stats = stats_;
    const PassSamples passSamples = passSamples_;
    // Goes through Render(), which overwrites the size, the stats and the sample counts saved
    // above.
    const bool ok = DrawOffscreen(scaled, out);
    screen_ = screen;
    stats_ = stats;
    passSamples_ = passSamples;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (!ok) {
        out = {};
    }
    return ok;
}

// Draws into a temporary framebuffer of the frame's size, reads it back and frees it, on failure
// too. It has one sample per pixel, so it can be read without a resolve. It ends with framebuffer
// 0 bound, and RenderToImage() then restores the earlier bindings.
bool GlRenderer::DrawOffscreen(const FrameDesc& frame, Image& out) {
    const glm::ivec2 size = frame.screen;
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    DropGlErrors();
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const GLenum error = glGetError();
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    bool ok = error == GL_NO_ERROR && status == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        Log::Error("render: cannot make a " + SizeText(size) + " off-screen frame (" +
                   (error == GL_OUT_OF_MEMORY ? std::string("out of memory")
                                              : "framebuffer status " + std::to_string(status)) +
                   ")");
    } else {
        // The off-screen picture has a depth buffer of its own: the window's owed clear waits.
        const bool owed = std::exchange(depthClearOwed_, false);
        // Keeps Render() from binding the window or the multisampled picture over this
        // framebuffer.
        offscreen_ = true;
        Render(frame);
        offscreen_ = false;
        // Also discards a clear that the capture itself may have come to owe, since its depth
        // buffer is about to be deleted.
        depthClearOwed_ = owed;
        ok = ReadFramebuffer(size, true, out);
        MakeOpaque(out);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &depth);
    glDeleteRenderbuffers(1, &color);
    glDeleteFramebuffers(1, &framebuffer);
    return ok;
}

// Reads one mipmap level by attaching it to a temporary framebuffer, as OpenGL ES has no call that
// reads a texture directly. Alpha is returned as stored, not forced to 255 as for screen pictures.
bool GlRenderer::ReadTexture(TextureHandle texture, int level, Image& out) {
    out = {};
    const std::uint32_t id = texture.id;
    if (id == 0 || id >= textures_.size() || textures_[id] == 0) {
        Log::Error("render: cannot read texture " + std::to_string(id) + ", it does not exist");
        return false;
    }
    const glm::ivec2 base = textureSizes_[id];
    if (level < 0 || level >= MipLevelCount(base)) {
        Log::Error("render: texture " + std::to_string(id) + " of " + SizeText(base) +
                   " has no mipmap level " + std::to_string(level));
        return false;
    }
    // Each level halves both sides, but never below 1: level 7 of a 256 x 64 texture is 2 x 1,
    // where the shift alone would give 2 x 0.
    const glm::ivec2 size = glm::max(glm::ivec2(base.x >> level, base.y >> level), 1);
    GLint previous = 0;
    // Only the read binding is changed and put back, so the framebuffer being drawn to is left
    // alone.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[id],
                           level);
    bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        Log::Error("render: texture " + std::to_string(id) + " cannot be read back");
    } else {
        // Texture rows are stored top row first already, so no flip.
        ok = ReadFramebuffer(size, false, out);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    if (!ok) {
        out = {};
    }
    return ok;
}

} // namespace platform
