#include "platform/ui/gl/GlUiBackend.h"

#include "platform/render/gl/GlProgram.h"

#include "platform/log/Log.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {
namespace {

constexpr int kVec4PerQuad = 8;
constexpr std::size_t kFloatsPerQuad = kVec4PerQuad * 4;
constexpr GLsizei kStride = static_cast<GLsizei>(kFloatsPerQuad * sizeof(float));
constexpr std::size_t kInitialQuads = 1024;
constexpr float kPi = 3.14159265358979f;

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
flat out vec4 vClip;
flat out vec4 vShape;
flat out vec4 vFill;
flat out vec4 vFill2;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    // Shapes get a pixel of room around them for the outer half of their smooth edge.
    float grow = aFill.x < 0.5 ? 1.0 : 0.0;
    vec2 p = mix(aRect.xy - grow, aRect.zw + grow, corner);
    vLocal = p - (aRect.xy + aRect.zw) * 0.5;
    vHalf = (aRect.zw - aRect.xy) * 0.5;
    vec2 t = (p - aRect.xy) / max(aRect.zw - aRect.xy, vec2(1e-6));
    vUv = vec2(mix(aUv.x, aUv.z, t.x), mix(aUv.w, aUv.y, t.y));
    vColor = aColor;
    vOutline = aOutline;
    vClip = aClip;
    vShape = aShape;
    vFill = aFill;
    vFill2 = aFill2;
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Kinds: 0 shape, 1 glyph, 2 texture. Shapes: 0 rect, 1 rounded, 2 ellipse, 3 ring. Fill
// methods: 0 none, 1 radial, 2 horizontal. Distances are in pixels, negative inside.
constexpr const char* kFragmentShader = R"(
precision highp float;
in vec2 vLocal;
in vec2 vUv;
flat in vec2 vHalf;
flat in vec4 vColor;
flat in vec4 vOutline;
flat in vec4 vClip;
flat in vec4 vShape;
flat in vec4 vFill;
flat in vec4 vFill2;
uniform sampler2D uTexture;
uniform vec2 uTexel;
layout(location = 0) out vec4 oColor;

const float kTau = 6.28318530718;

float BoxDistance(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + vec2(r);
    return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

float ShapeDistance(int shape, vec2 p, vec2 h) {
    if (shape == 0) {
        return BoxDistance(p, h, 0.0);
    }
    if (shape == 1) {
        return BoxDistance(p, h, clamp(vShape.x, 0.0, min(h.x, h.y)));
    }
    float r = min(h.x, h.y);
    float d = (length(p / max(h, vec2(1e-6))) - 1.0) * r;
    if (shape == 3) {
        float t = max(vShape.y, 0.0);
        d = abs(d + t * 0.5) - t * 0.5;
    }
    return d;
}

// 1 where the fill shows, with a one-pixel smooth edge along its boundary.
float FillMask(int method, vec2 p, vec2 h) {
    float amount = vFill.w;
    if (method == 0 || amount >= 1.0) {
        return 1.0;
    }
    if (amount <= 0.0) {
        return 0.0;
    }
    if (method == 2) {
        float x = vFill2.y > 0.0 ? p.x + h.x : h.x - p.x;
        return clamp(amount * 2.0 * h.x - x + 0.5, 0.0, 1.0);
    }
    float delta = mod(vFill2.y * (vFill2.x - atan(p.y, p.x)), kTau);
    float limit = amount * kTau;
    float r = length(p);
    float s = delta <= limit ? min(delta, limit - delta) * r
                             : -min(delta - limit, kTau - delta) * r;
    return clamp(s + 0.5, 0.0, 1.0);
}

float GlyphCoverage() {
    if (vShape.w <= 0.0) {
        return texture(uTexture, vUv).r;
    }
    vec2 step = uTexel * vShape.w * 0.6;
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            float w = (x == 0 ? 2.0 : 1.0) * (y == 0 ? 2.0 : 1.0);
            sum += w * texture(uTexture, vUv + step * vec2(float(x), float(y))).r;
        }
    }
    return sum / 16.0;
}

void main() {
    vec2 px = gl_FragCoord.xy;
    if (px.x < vClip.x || px.y < vClip.y || px.x >= vClip.z || px.y >= vClip.w) {
        discard;
    }
    int kind = int(vFill.x + 0.5);
    if (kind == 1) {
        oColor = vec4(vColor.rgb, 1.0) * (vColor.a * GlyphCoverage());
        return;
    }
    if (kind == 2) {
        vec4 t = texture(uTexture, vUv) * vColor;
        oColor = vec4(t.rgb * t.a, t.a);
        return;
    }
    float d = ShapeDistance(int(vFill.y + 0.5), vLocal, vHalf);
    float coverage = clamp(0.5 - d, 0.0, 1.0) * FillMask(int(vFill.z + 0.5), vLocal, vHalf);
    vec4 color = vec4(vColor.rgb * vColor.a, vColor.a);
    if (vShape.z > 0.0) {
        vec4 line = vec4(vOutline.rgb * vOutline.a, vOutline.a);
        color = mix(line, color, clamp(0.5 - (d + vShape.z), 0.0, 1.0));
    }
    oColor = color * coverage;
}
)";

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

// +1 turns clockwise (radial) or grows from the left (horizontal), -1 the other way.
float FillDirection(const UiQuad& q) {
    if (q.fillMethod == FillMethod::Horizontal) {
        return q.fillOrigin == FillOrigin::Right ? -1.0f : 1.0f;
    }
    return q.fillClockwise ? 1.0f : -1.0f;
}

void Put(float*& out, const glm::vec4& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
    out += 4;
}

GLuint MakeTexture(GLint internalFormat, GLenum format, int w, int h, const void* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

} // namespace

std::unique_ptr<GlUiBackend> GlUiBackend::Create() {
    std::unique_ptr<GlUiBackend> backend(new GlUiBackend());
    if (!backend->Init()) {
        return nullptr;
    }
    return backend;
}

bool GlUiBackend::Init() {
    if (!gl::ContextIsRecentEnough("ui")) {
        return false;
    }
    program_ = gl::BuildProgram(kVertexShader, kFragmentShader, "ui");
    if (program_ == 0) {
        return false;
    }
    screenLocation_ = glGetUniformLocation(program_, "uScreen");
    texelLocation_ = glGetUniformLocation(program_, "uTexel");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    capacity_ = kInitialQuads;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * kStride), nullptr,
                 GL_STREAM_DRAW);
    for (GLuint i = 0; i < kVec4PerQuad; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    PointInstances(0);
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, white);
    instances_.reserve(kInitialQuads * kFloatsPerQuad);
    batches_.reserve(64);
    return true;
}

GlUiBackend::~GlUiBackend() {
    if (!pages_.empty()) {
        glDeleteTextures(static_cast<GLsizei>(pages_.size()), pages_.data());
    }
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

// The instance attributes start at quad `first` of the buffer (no base-instance draws in
// GLES 3.0, so each batch points them anew).
void GlUiBackend::PointInstances(std::uint32_t first) {
    const std::size_t base = static_cast<std::size_t>(first) * static_cast<std::size_t>(kStride);
    for (GLuint i = 0; i < kVec4PerQuad; ++i) {
        glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(base + i * 4 * sizeof(float)));
    }
}

// Pages whose version moved since the last upload go up whole: glyphs arrive in bursts when
// a new label or size first shows, so this happens a few times and then not at all.
void GlUiBackend::UploadAtlas(const FontAtlas& atlas) {
    const auto& pages = atlas.Pages();
    constexpr int kSize = FontAtlas::kPageSize;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i == pages_.size()) {
            pages_.push_back(MakeTexture(GL_R8, GL_RED, kSize, kSize, pages[i].coverage.data()));
            pageVersions_.push_back(pages[i].version);
            continue;
        }
        if (pageVersions_[i] != pages[i].version) {
            glBindTexture(GL_TEXTURE_2D, pages_[i]);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RED, GL_UNSIGNED_BYTE,
                            pages[i].coverage.data());
            pageVersions_[i] = pages[i].version;
        }
    }
}

// Packs the quads as instances and cuts them into runs that share a texture; shapes sample
// nothing, so they join whatever run they fall in.
void GlUiBackend::FillInstances(const UiDrawList& list) {
    instances_.resize(list.quads.size() * kFloatsPerQuad);
    batches_.clear();
    float* out = instances_.data();
    std::uint32_t written = 0;
    for (const UiQuad& q : list.quads) {
        std::uint32_t texture = 0;
        if (q.kind == UiQuadKind::Glyph) {
            texture = q.page < pages_.size() ? pages_[q.page] : 0;
        } else if (q.kind == UiQuadKind::Texture) {
            texture = lookup_ ? lookup_(q.texture) : 0;
        }
        if (q.kind != UiQuadKind::Shape && texture == 0) {
            continue;
        }
        if (batches_.empty() ||
            (texture != 0 && batches_.back().texture != 0 && batches_.back().texture != texture)) {
            batches_.push_back({texture, written, 0});
        } else if (texture != 0) {
            batches_.back().texture = texture;
        }
        ++batches_.back().count;
        Put(out, q.rect);
        Put(out, q.clip);
        Put(out, q.color);
        Put(out, q.outlineColor);
        Put(out, q.uv);
        Put(out, {q.cornerRadius, q.ringThickness, q.outlineWidth, q.softness});
        Put(out, {static_cast<float>(q.kind), static_cast<float>(q.shape),
                  static_cast<float>(q.fillMethod), q.fillAmount});
        Put(out, {OriginAngle(q.fillOrigin), FillDirection(q), 0.0f, 0.0f});
        ++written;
    }
    instances_.resize(static_cast<std::size_t>(written) * kFloatsPerQuad);
}

void GlUiBackend::Draw(const UiDrawList& list, const FontAtlas& atlas) {
    drawCalls_ = 0;
    if (list.quads.empty() || list.screen.x <= 0 || list.screen.y <= 0) {
        return;
    }
    UploadAtlas(atlas);
    FillInstances(list);
    if (batches_.empty()) {
        return;
    }
    const std::size_t quads = instances_.size() / kFloatsPerQuad;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    if (quads > capacity_) {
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
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(screenLocation_, static_cast<float>(list.screen.x),
                static_cast<float>(list.screen.y));
    glUniform2f(texelLocation_, 1.0f / FontAtlas::kPageSize, 1.0f / FontAtlas::kPageSize);
    glActiveTexture(GL_TEXTURE0);
    for (const Batch& b : batches_) {
        glBindTexture(GL_TEXTURE_2D, b.texture != 0 ? b.texture : white_);
        PointInstances(b.first);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(b.count));
        ++drawCalls_;
    }
    glBindVertexArray(0);
}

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
    for (int y = 0; y < size.y / 2; ++y) {
        std::uint8_t* a = out.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = out.rgba.data() + static_cast<std::size_t>(size.y - 1 - y) * row;
        std::memcpy(scratch.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, scratch.data(), row);
    }
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) {
        out.rgba[i] = 255;
    }
    return true;
}

} // namespace platform
