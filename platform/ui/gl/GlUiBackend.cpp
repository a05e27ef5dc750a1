/*
 * Turns a UI draw list into instanced OpenGL draws. Each frame, Draw brings the glyph atlas
 * textures up to date, has the quads cut into pieces and batched, packs each piece as eight vec4
 * of instance data, streams them into one buffer and issues one draw per usable batch. The packing
 * order, the attribute pointers and the vertex shader's inputs describe the same layout, so they
 * have to change together. Programs are built on demand and kept, including the fact that one
 * failed. Colours leave the shaders premultiplied, which the blend mode set in Draw relies on.
 */
#include "platform/ui/gl/GlUiBackend.h"

#include "platform/render/gl/GlProgram.h"

#include "platform/log/Log.h"

#include "platform/render/gl/GlApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace platform {
namespace {

// One vec4 for each of the vertex shader's attribute locations 0 to 7, so a quad takes 8 * 4 = 32
// floats, or 128 bytes.
constexpr int kVec4PerQuad = 8;
constexpr std::size_t kFloatsPerQuad = kVec4PerQuad * 4;
constexpr GLsizei kStride = static_cast<GLsizei>(kFloatsPerQuad * sizeof(float));
constexpr std::size_t kInitialQuads = 1024;
constexpr float kPi = 3.14159265358979f;

// Corners come from the two low bits of gl_VertexID, so the only vertex data is per instance.
// Where the clip misses the rect, hi collapses onto lo: rect x 0 to 10 and clip x 20 to 30 give lo
// 20 and hi 20, an empty quad. Local position and uv are worked out from the cut corner, so
// clipping neither shifts nor stretches the content. In v the bottom edge takes aUv.w and the top
// edge aUv.y.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec4 aRect;
layout(location = 1) in vec4 aClip;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec4 aUv;
layout(location = 5) in vec4 aShape;
layout(location = 6) in vec4 aFill;
layout(location = 7) in vec4 aFill2;
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vUv;
flat out vec2 vHalf;
flat out vec4 vColor;
flat out vec4 vOutline;
flat out vec4 vShape;
flat out vec4 vFill;
flat out vec4 vFill2;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    // Shapes get a pixel of room around them for the outer half of their smooth edge.
    float grow = aFill.x < 0.5 ? 1.0 : 0.0;
    // The clip rect cuts the quad itself: pixels outside it are never shaded.
    vec2 lo = max(aRect.xy - grow, aClip.xy);
    vec2 hi = max(min(aRect.zw + grow, aClip.zw), lo);
    vec2 p = mix(lo, hi, corner);
    vLocal = p - (aRect.xy + aRect.zw) * 0.5;
    vHalf = (aRect.zw - aRect.xy) * 0.5;
    vec2 t = (p - aRect.xy) / max(aRect.zw - aRect.xy, vec2(1e-6));
    vUv = vec2(mix(aUv.x, aUv.z, t.x), mix(aUv.w, aUv.y, t.y));
    vColor = aColor;
    vOutline = aOutline;
    vShape = aShape;
    vFill = aFill;
    vFill2 = aFill2;
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// What every fragment shader starts with. Distances are in pixels, negative inside.
constexpr const char* kFragmentCommon = R"(
precision highp float;
in vec2 vLocal;
in vec2 vUv;
flat in vec2 vHalf;
flat in vec4 vColor;
flat in vec4 vOutline;
flat in vec4 vShape;
flat in vec4 vFill;
flat in vec4 vFill2;
uniform sampler2D uTexture;
layout(location = 0) out vec4 oColor;

float BoxDistance(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + vec2(r);
    return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

// Ellipse (vShape.y 0) or ring of that thickness.
float RoundDistance(vec2 p, vec2 h) {
    float r = min(h.x, h.y);
    float d = (length(p / max(h, vec2(1e-6))) - 1.0) * r;
    float t = max(vShape.y, 0.0);
    return t > 0.0 ? abs(d + t * 0.5) - t * 0.5 : d;
}

// The shape's colour with its outline (vShape.z pixels wide) inside the edge, premultiplied,
// times the coverage of the smooth edge.
vec4 Shade(float d) {
    vec4 color = vec4(vColor.rgb * vColor.a, vColor.a);
    if (vShape.z > 0.0) {
        vec4 line = vec4(vOutline.rgb * vOutline.a, vOutline.a);
        color = mix(line, color, clamp(0.5 - (d + vShape.z), 0.0, 1.0));
    }
    return color * clamp(0.5 - d, 0.0, 1.0);
}
)";

// The inside of a box, where neither its edge nor its outline reaches (UiBatches).
constexpr const char* kFlatShader = R"(
void main() {
    oColor = vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

// Rectangles (corner radius 0) and rounded rectangles.
constexpr const char* kBoxShader = R"(
void main() {
    oColor = Shade(BoxDistance(vLocal, vHalf, clamp(vShape.x, 0.0, min(vHalf.x, vHalf.y))));
}
)";

// Ellipses and rings. The distance is exact for a circle and approximate for other ellipses: with
// half size 10, a point 12 from the centre gives (1.2 - 1) * 10 = 2. A ring of thickness 4 folds
// that into abs(d + 2) - 2, which is negative only for d between -4 and 0, so the band lies inside
// the outer edge.
constexpr const char* kRoundShader = R"(
void main() {
    oColor = Shade(RoundDistance(vLocal, vHalf));
}
)";

// Shapes (vFill.y: 0 rect, 1 rounded, 2 ellipse, 3 ring) partly filled. A radial fill is the
// wedge between two rays from the centre, vFill2.xy and vFill2.zw (unit vectors, the wedge
// running anticlockwise from the first to the second): inside both half-planes when it is at
// most half the turn, inside either when more. A horizontal fill grows from one side
// (vFill2.y: +1 from the left, -1 from the right). Each edge is a pixel wide and smooth.
constexpr const char* kFillShader = R"(
float FillMask(vec2 p, vec2 h) {
    float amount = vFill.w;
    if (amount <= 0.0) {
        return 0.0;
    }
    if (vFill.z > 1.5) {
        float x = vFill2.y > 0.0 ? p.x + h.x : h.x - p.x;
        return clamp(amount * 2.0 * h.x - x + 0.5, 0.0, 1.0);
    }
    float a = clamp(vFill2.x * p.y - vFill2.y * p.x + 0.5, 0.0, 1.0);
    float b = clamp(p.x * vFill2.w - p.y * vFill2.z + 0.5, 0.0, 1.0);
    return amount <= 0.5 ? min(a, b) : max(a, b);
}

void main() {
    int shape = int(vFill.y + 0.5);
    float d = shape <= 1
        ? BoxDistance(vLocal, vHalf, shape == 1 ? clamp(vShape.x, 0.0, min(vHalf.x, vHalf.y)) : 0.0)
        : RoundDistance(vLocal, vHalf);
    oColor = Shade(d) * FillMask(vLocal, vHalf);
}
)";

// The atlas has one channel, read from red as coverage. It scales colour and alpha alike, which
// keeps the result premultiplied.
constexpr const char* kGlyphShader = R"(
void main() {
    oColor = vec4(vColor.rgb, 1.0) * (vColor.a * texture(uTexture, vUv).r);
}
)";

// The tint is applied to the texel first and the alpha multiplied in last, so texels are taken as
// straight, not premultiplied, alpha.
constexpr const char* kTextureShader = R"(
void main() {
    vec4 t = texture(uTexture, vUv) * vColor;
    oColor = vec4(t.rgb * t.a, t.a);
}
)";

const char* FragmentBody(UiProgram program) {
    switch (program) {
    case UiProgram::Flat:
        return kFlatShader;
    case UiProgram::Box:
        return kBoxShader;
    case UiProgram::Round:
        return kRoundShader;
    case UiProgram::Fill:
        return kFillShader;
    case UiProgram::Glyph:
        return kGlyphShader;
    case UiProgram::Texture:
        return kTextureShader;
    }
    // Reached only by a value that matches no case above.
    return kBoxShader;
}

const char* ProgramName(UiProgram program) {
    switch (program) {
    case UiProgram::Flat:
        return "ui flat";
    case UiProgram::Box:
        return "ui box";
    case UiProgram::Round:
        return "ui round";
    case UiProgram::Fill:
        return "ui fill";
    case UiProgram::Glyph:
        return "ui glyph";
    case UiProgram::Texture:
        return "ui texture";
    }
    return "ui";
}

// Angles are in radians, anticlockwise from the positive x axis with y pointing up, as in the
// shader's local coordinates.
float OriginAngle(FillOrigin origin) {
    switch (origin) {
    case FillOrigin::Bottom:
        return -0.5f * kPi;
    case FillOrigin::Right:
        return 0.0f;
    case FillOrigin::Top:
        return 0.5f * kPi;
    case FillOrigin::Left:
        return kPi;
    }
    return 0.5f * kPi;
}

// The fill's own values for the shader: a radial fill's wedge as its two bounding rays (unit
// vectors, anticlockwise from the first), a horizontal fill's direction (+1 from the left).
// A clockwise radial fill runs from its origin clockwise, so its wedge starts at the far ray.
glm::vec4 FillRays(const UiQuad& q) {
    if (q.fillMethod == FillMethod::Horizontal) {
        // Only the second component is read for a horizontal fill. Any origin other than Right
        // grows from the left.
        return {0.0f, q.fillOrigin == FillOrigin::Right ? -1.0f : 1.0f, 0.0f, 0.0f};
    }
    const float origin = OriginAngle(q.fillOrigin);
    const float sweep = std::clamp(q.fillAmount, 0.0f, 1.0f) * 2.0f * kPi;
    // For example, a clockwise quarter from Top has origin 90 and sweep 90 degrees, so it runs
    // from 0 to 90: the rays are (1, 0) and (0, 1), the upper right quarter.
    const float from = q.fillClockwise ? origin - sweep : origin;
    const float to = from + sweep;
    return {std::cos(from), std::sin(from), std::cos(to), std::sin(to)};
}

// Writes four floats and moves the caller's pointer past them, so successive calls fill successive
// attributes.
void Put(float*& out, const glm::vec4& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
    out += 4;
}

// Returns a name the caller has to delete, and leaves that texture bound. Null pixels reserve
// storage without filling it.
GLuint MakeTexture(GLint internalFormat, GLenum format, int w, int h, const void* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are tightly packed. GL's default alignment of 4 would expect padding after rows whose
    // byte length is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    // Only level 0 exists, and GL's default minifying filter wants mipmaps, so without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

} // namespace

std::unique_ptr<GlUiBackend> GlUiBackend::Create() {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<GlUiBackend> backend(new GlUiBackend());
    if (!backend->Init()) {
        return nullptr;
    }
    return backend;
}

bool GlUiBackend::Init() {
    // Building the box program here makes Create fail early when it does not compile. The 1 by 1
    // screen is a placeholder, since Use sets the size again whenever Draw selects a program.
    if (!gl::ContextIsRecentEnough("ui") || Use(UiProgram::Box, {1.0f, 1.0f}) == nullptr) {
        return false;
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    capacity_ = kInitialQuads;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * kStride), nullptr,
                 GL_STREAM_DRAW);
    for (GLuint i = 0; i < kVec4PerQuad; ++i) {
        glEnableVertexAttribArray(i);
        // A divisor of 1 advances the attribute once per instance, so all four corners of a quad
        // read the same values.
        glVertexAttribDivisor(i, 1);
    }
    // The pointers refer to whatever buffer is bound to GL_ARRAY_BUFFER, so the binding above has
    // to come first.
    PointInstances(0);
    glBindVertexArray(0);

    // Shapes sample no texture, but this gives them a non-zero texture name, and FillInstances
    // drops quads whose name is 0.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, white);
    instances_.reserve(kInitialQuads * kFloatsPerQuad);
    return true;
}

// Makes the program current and sets its screen size. A failed build is remembered in the entry,
// so it is not tried again every frame.
const GlUiBackend::Program* GlUiBackend::Use(UiProgram kind, glm::vec2 screen) {
    Program& p = programs_[static_cast<int>(kind)];
    if (p.name == 0 && !p.failed) {
        const std::string fragment = std::string(kFragmentCommon) + FragmentBody(kind);
        p.name = gl::BuildProgram(kVertexShader, fragment.c_str(), ProgramName(kind));
        p.failed = p.name == 0;
        if (!p.failed) {
            p.screen = glGetUniformLocation(p.name, "uScreen");
            // glUniform1i acts on the current program, hence the glUseProgram before it. Unit 0 is
            // the one Draw activates. Shaders that do not read the sampler may give location -1,
            // which GL ignores.
            glUseProgram(p.name);
            glUniform1i(glGetUniformLocation(p.name, "uTexture"), 0);
        }
    }
    if (p.failed) {
        return nullptr;
    }
    glUseProgram(p.name);
    glUniform2f(p.screen, screen.x, screen.y);
    return &p;
}

GlUiBackend::~GlUiBackend() {
    if (!pages_.empty()) {
        glDeleteTextures(static_cast<GLsizei>(pages_.size()), pages_.data());
    }
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vao_);
    // GL ignores the name 0, so kinds that were never built or failed need no test.
    for (const Program& p : programs_) {
        glDeleteProgram(p.name);
    }
}

// The instance attributes start at quad `first` of the buffer (no base-instance draws in
// GLES 3.0, so each batch points them anew).
void GlUiBackend::PointInstances(std::uint32_t first) {
    // A byte offset into the bound buffer, not an address. Quad 3 starts at 3 * 128 = 384, and its
    // attribute 2 at 384 + 32 = 416.
    const std::size_t base = static_cast<std::size_t>(first) * static_cast<std::size_t>(kStride);
    for (GLuint i = 0; i < kVec4PerQuad; ++i) {
        glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(base + i * 4 * sizeof(float)));
    }
}

// A page's texture holds the rows the page has, in a power of two of rows (so the scaled
// uv read the very same texels); it is made again, taller, when the page outgrows it. Later
// glyphs send only the bands of rows they landed in: glyphs arrive in bursts when a new label
// or size first shows, so this happens a few times and then not at all.
void GlUiBackend::UploadAtlas(const FontAtlas& atlas) {
    const auto& pages = atlas.Pages();
    constexpr int kWidth = FontAtlas::kPageSize;
    constexpr int kBand = FontAtlas::kBandRows;
    // A new serial discards what is known of the textures. Height 0 never equals a computed
    // height, which is at least kBand, so each page takes the full upload path below.
    if (atlas.Serial() != atlasSerial_) {
        atlasSerial_ = atlas.Serial();
        std::fill(pageHeights_.begin(), pageHeights_.end(), 0);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const AtlasPage& page = pages[i];
        const int rows = page.Rows();
        // The three page arrays grow together and share their index. The new texture has no rows
        // yet; its recorded height of 0 makes the code below give it real storage.
        if (i == pages_.size()) {
            pages_.push_back(MakeTexture(GL_R8, GL_RED, kWidth, 0, nullptr));
            pageHeights_.push_back(0);
            pageVersions_.push_back(0);
        }
        glBindTexture(GL_TEXTURE_2D, pages_[i]);
        // Doubling from one band: a page that uses three bands of rows gets a texture four bands
        // tall.
        int height = kBand;
        while (height < rows) {
            height *= 2;
        }
        // Allocating again loses the old contents, so all the page's rows are sent and the band
        // check is skipped.
        if (height != pageHeights_[i]) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kWidth, height, 0, GL_RED, GL_UNSIGNED_BYTE,
                         nullptr);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, rows, GL_RED, GL_UNSIGNED_BYTE,
                            page.coverage.data());
            pageHeights_[i] = height;
            pageVersions_[i] = page.version;
            continue;
        }
        const int bands = static_cast<int>(page.bandVersions.size());
        for (int b = 0; b < bands;) {
            // A band needs sending when its version is newer than the last upload. Neighbouring
            // ones go in one call: with 5 uploaded and band versions 3, 7, 8, 2, bands 1 and 2 are
            // sent together.
            if (page.bandVersions[static_cast<std::size_t>(b)] <= pageVersions_[i]) {
                ++b;
                continue;
            }
            int end = b + 1;
            while (end < bands &&
                   page.bandVersions[static_cast<std::size_t>(end)] > pageVersions_[i]) {
                ++end;
            }
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, b * kBand, kWidth, (end - b) * kBand, GL_RED,
                            GL_UNSIGNED_BYTE,
                            page.coverage.data() + static_cast<std::size_t>(b * kBand * kWidth));
            b = end;
        }
        pageVersions_[i] = page.version;
    }
}

// Returns 0 for a quad that cannot be drawn. Glyph names come from pages_, so UploadAtlas has to
// run first.
std::uint32_t GlUiBackend::TextureName(const UiQuad& q) const {
    if (q.kind == UiQuadKind::Glyph) {
        return q.page < pages_.size() ? pages_[q.page] : 0;
    }
    if (q.kind == UiQuadKind::Texture) {
        return lookup_ ? lookup_(q.texture) : 0;
    }
    return white_;
}

// Batches the quads (leaving out those whose texture is unknown) and packs their pieces as
// instances, batch after batch.
void GlUiBackend::FillInstances(const UiDrawList& list) {
    batches_.Build(list, [this](const UiQuad& q) { return TextureName(q) != 0; });
    const std::vector<UiPiece>& pieces = batches_.Pieces();
    // Sized by pieces rather than quads, since one quad can be cut into several pieces. The eight
    // Put calls per piece fill this exactly.
    instances_.resize(pieces.size() * kFloatsPerQuad);
    float* out = instances_.data();
    for (const UiPiece& piece : pieces) {
        const UiQuad& q = list.quads[piece.quad];
        Put(out, q.rect);
        Put(out, piece.clip);
        Put(out, q.color);
        Put(out, q.outlineColor);
        if (q.kind == UiQuadKind::Glyph) {
            // Atlas uv are fractions of a whole page; the page's texture may be shorter.
            const float scale = static_cast<float>(FontAtlas::kPageSize) /
                                static_cast<float>(pageHeights_[q.page]);
            // Only v is scaled: with a texture a quarter of the page's height the factor is 4, and
            // v 0.1 becomes 0.4.
            Put(out, {q.uv.x, q.uv.y * scale, q.uv.z, q.uv.w * scale});
        } else {
            Put(out, q.uv);
        }
        Put(out, {CornerRadiusOf(q), q.ringThickness, q.outlineWidth, 0.0f});
        // The enumerations travel as floats, which is why the shaders compare against halves such
        // as 0.5 and 1.5 instead of testing equality.
        Put(out, {static_cast<float>(q.kind), static_cast<float>(q.shape),
                  static_cast<float>(q.fillMethod), q.fillAmount});
        Put(out, q.fillMethod == FillMethod::None ? glm::vec4(0.0f) : FillRays(q));
    }
}

void GlUiBackend::Draw(const UiDrawList& list, const FontAtlas& atlas) {
    // Reset before the early returns, so LastDrawCalls reports 0 for a frame that draws nothing.
    drawCalls_ = 0;
    if (list.quads.empty() || list.screen.x <= 0 || list.screen.y <= 0) {
        return;
    }
    // This comes before FillInstances, which needs the page names and heights it settles.
    UploadAtlas(atlas);
    FillInstances(list);
    if (batches_.Batches().empty()) {
        return;
    }
    const std::size_t quads = instances_.size() / kFloatsPerQuad;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    if (quads > capacity_) {
        // At least doubles, to keep growth rare: from 1024, a need of 1100 gives 2048 and a need
        // of 5000 gives 5000.
        capacity_ = std::max(quads, capacity_ * 2);
    }
    // Orphaning the buffer each frame keeps the driver from waiting on last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * kStride), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances_.size() * sizeof(float)),
                    instances_.data());

    glViewport(0, 0, list.screen.x, list.screen.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // The source factor is one because the shaders have already multiplied colour by alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    const glm::vec2 screen(list.screen);
    // -1 matches no program, so the first batch always calls Use. The result is kept for the
    // batches that follow with the same program, and those of a failed program are skipped.
    int current = -1;
    bool usable = false;
    for (const UiBatch& b : batches_.Batches()) {
        if (static_cast<int>(b.program) != current) {
            current = static_cast<int>(b.program);
            usable = Use(b.program, screen) != nullptr;
        }
        if (!usable) {
            continue;
        }
        // A batch shares one texture, so its first quad can speak for all of them.
        const UiQuad& first = list.quads[batches_.Pieces()[b.first].quad];
        glBindTexture(GL_TEXTURE_2D, TextureName(first));
        PointInstances(b.first);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(b.count));
        ++drawCalls_;
    }
    glBindVertexArray(0);
}

// An empty size returns false and leaves the image untouched.
bool ReadFramebuffer(glm::ivec2 size, Image& out) {
    if (size.x <= 0 || size.y <= 0) {
        return false;
    }
    out.width = size.x;
    out.height = size.y;
    out.rgba.resize(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    // GL gives the bottom row first; images keep the top row first.
    const std::size_t row = static_cast<std::size_t>(size.x) * 4;
    std::vector<std::uint8_t> scratch(row);
    // Swaps rows from the outside in. With an odd height the middle row stays put: of 5 rows, 0
    // swaps with 4 and 1 with 3.
    for (int y = 0; y < size.y / 2; ++y) {
        std::uint8_t* a = out.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = out.rgba.data() + static_cast<std::size_t>(size.y - 1 - y) * row;
        std::memcpy(scratch.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, scratch.data(), row);
    }
    // Every fourth byte from index 3 is alpha. It is forced to opaque, so what blending left in
    // the framebuffer's alpha does not show in the image.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) {
        out.rgba[i] = 255;
    }
    return true;
}

} // namespace platform
