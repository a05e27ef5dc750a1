#include "platform/render/gl/GlSurfaceShading.h"

#include "platform/render/gl/GlProgram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/render/gl/GlApi.h"
#include <glm/gtc/type_ptr.hpp>

#include "platform/log/Log.h"

namespace platform {
namespace {

// Both shaders start with a line per switch, each 0 or 1 (FOG: the FogMode's number), since
// GLSL ES does not take an undefined name as 0.
//
// The fragment shader reads no uniform but its texture: every value that is the same for a
// whole draw reaches it as a flat varying from the vertex shader. On a software rasteriser
// (llvmpipe) a uniform read per pixel costs far more than a flat varying of the same value:
// reading them per pixel cost about a millisecond of CPU per frame at the main menu and two
// in flight. The values, and so the pixels, are the same.
//
// Non-uniform scale: the normal goes through the matrix with each axis divided by its squared
// scale, which is the inverse transpose for any rotation-times-scale matrix.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aWorld;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec4 uColor;
uniform vec3 uLight;
uniform vec3 uToLight;
uniform vec3 uRim;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec4 uTint;
#if VIEW
out vec3 vView; // from the eye to the surface, in world units
#endif
#if FOG
flat out vec3 vFogColor;
flat out vec2 vFog;
#endif
#if !TINT_AT_VERTEX
flat out vec4 vTint;
#endif
#if SMOOTH_LIGHT
out vec3 vNormal;
flat out vec3 vLight;
flat out vec3 vToLight;
#endif
#if RIM
flat out vec3 vRim;
#endif
#if !VERTEX_LIGHT
flat out vec4 vColor;
#endif
#if TEXTURED
out vec2 vUv;
#endif
#if VERTEX_LIGHT
// One value per triangle (all three corners share a normal, or there is no light), so it is
// not interpolated either. a: the alpha.
flat out vec4 vFront;
#if TWO_SIDED
flat out vec4 vBack;
#endif
vec4 Shade(float diffuse) {
    vec3 rgb = uColor.rgb + uLight * diffuse;
#if !TEXTURED
    rgb /= max(max(rgb.r, max(rgb.g, rgb.b)), 1.0);
#endif
#if TINT_AT_VERTEX
    rgb = rgb * uTint.a + uTint.rgb;
#endif
    return vec4(rgb, uColor.a);
}
#endif
void main() {
    vec4 world = aWorld * vec4(aPosition, 1.0);
#if SMOOTH_LIGHT || VERTEX_LIGHT
    mat3 m = mat3(aWorld);
    vec3 squared = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-12));
    vec3 normal = m * (aNormal / squared);
#endif
#if SMOOTH_LIGHT
    vNormal = normal;
    vLight = uLight;
    vToLight = uToLight;
#endif
#if RIM
    vRim = uRim;
#endif
#if !VERTEX_LIGHT
    vColor = uColor;
#endif
#if FOG
    vFogColor = uFogColor;
    vFog = uFog;
#endif
#if !TINT_AT_VERTEX
    vTint = uTint;
#endif
#if VERTEX_LIGHT
    vec3 n = normalize(normal);
    vFront = Shade(max(dot(n, uToLight), 0.0));
#if TWO_SIDED
    vBack = Shade(max(dot(-n, uToLight), 0.0));
#endif
#endif
#if VIEW
    vView = world.xyz - uCameraPosition;
#endif
#if TEXTURED
    vUv = vec2(aUv.x, 1.0 - aUv.y);
#endif
    gl_Position = uViewProjection * world;
}
)";

// vColor: unlit, the colour (already scaled to the screen when untextured); lit, the colour
// under ambient and emission. vLight: the colour under the full key light. a: the alpha.
// Fog (vFog): linear (end, 1 / range); exponential, the exponent of 2 per unit of distance;
// squared exponential, the exponent of 2 per squared unit, so no square root is taken.
constexpr const char* kFragmentShader = R"(
precision highp float;
#if VIEW
in vec3 vView;
#endif
#if FOG
flat in vec3 vFogColor;
flat in vec2 vFog;
#endif
#if !TINT_AT_VERTEX
flat in vec4 vTint;
#endif
#if SMOOTH_LIGHT
in vec3 vNormal;
flat in vec3 vLight;
flat in vec3 vToLight;
#endif
#if RIM
flat in vec3 vRim;
#endif
#if !VERTEX_LIGHT
flat in vec4 vColor;
#endif
#if TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
#if VERTEX_LIGHT
flat in vec4 vFront;
#if TWO_SIDED
flat in vec4 vBack;
#endif
#endif
layout(location = 0) out vec4 oColor;

vec3 ScaledToScreen(vec3 rgb) {
    return rgb / max(max(rgb.r, max(rgb.g, rgb.b)), 1.0);
}

void main() {
#if VERTEX_LIGHT
#if TWO_SIDED
    vec4 front = gl_FrontFacing ? vFront : vBack;
#else
    vec4 front = vFront;
#endif
    vec3 rgb = front.rgb;
    float alpha = front.a;
#else
    float alpha = vColor.a;
#endif
#if TEXTURED
    vec4 texel = texture(uTexture, vUv);
    alpha *= texel.a;
#endif
#if !LIT
#if TEXTURED
    vec3 rgb = ScaledToScreen(vColor.rgb * texel.rgb);
#else
    vec3 rgb = vColor.rgb;
#endif
#elif VERTEX_LIGHT
#if TEXTURED
    rgb = ScaledToScreen(rgb * texel.rgb);
#endif
#else
    vec3 n = normalize(vNormal);
#if TWO_SIDED
    if (!gl_FrontFacing) {
        n = -n;
    }
#endif
    vec3 rgb = vColor.rgb + vLight * max(dot(n, vToLight), 0.0);
#if TEXTURED
    rgb *= texel.rgb;
#endif
#if RIM
    // Lights a lit surface where it turns away from the eye, so a dark hull keeps a bright
    // outline against a dark background.
    float edge = 1.0 - max(dot(n, normalize(-vView)), 0.0);
    rgb += vRim * (edge * edge * edge);
#endif
    rgb = ScaledToScreen(rgb);
#endif
#if FOG == 1
    rgb = mix(vFogColor, rgb, clamp((vFog.x - length(vView)) * vFog.y, 0.0, 1.0));
#elif FOG == 2
    rgb = mix(vFogColor, rgb, exp2(length(vView) * vFog.x));
#elif FOG == 3
    rgb = mix(vFogColor, rgb, exp2(dot(vView, vView) * vFog.x));
#endif
    // Last, as an image laid over the picture would: it is linear, so blending a tinted
    // transparent surface over a tinted picture gives the tinted blend. Being linear, it is
    // also the same taken before the fog's mix, on both of its ends: where the colour is
    // final at the vertex, the vertex's colour and the fog colour arrive tinted.
#if TINT_AT_VERTEX
    oColor = vec4(rgb, alpha);
#else
    oColor = vec4(rgb * vTint.a + vTint.rgb, alpha);
#endif
}
)";

constexpr float kLog2E = 1.4426950408889634f;

// The kind of program a surface needs, as bits of an index into the program table.
enum KeyBits : std::uint32_t {
    kLit = 1u << 0,
    kVertexLight = 1u << 1, // lit, flat mesh, no rim: the light of a face is one value (or
                            // with kLit, a plain unlit colour: no light at all)
    kRim = 1u << 2,
    kTextured = 1u << 3,
    kTwoSided = 1u << 4, // lit, both sides drawn: the back side's normal is turned round
    kFogShift = 5,       // two bits: the FogMode
};
constexpr std::size_t kKinds = 1u << 7;

std::uint32_t KeyOf(const Surface& surface, FogMode fog) {
    const Material& m = *surface.material;
    std::uint32_t key = static_cast<std::uint32_t>(fog) << kFogShift;
    if (surface.textured) {
        key |= kTextured;
    }
    if (m.lit) {
        key |= kLit;
        if (m.rim.w > 0.0f) {
            key |= kRim;
        } else if (surface.flatMesh) {
            key |= kVertexLight;
        }
        if (m.doubleSided) {
            key |= kTwoSided;
        }
    } else if (!surface.textured) {
        // A plain unlit colour is the per-vertex light's program with no light: one program
        // fewer, and a software rasteriser spends milliseconds on each at its first draw.
        key |= kLit | kVertexLight;
    }
    return key;
}

// A colour lit per vertex and untextured is final at the vertex but for the fog and the
// screen's tint, so the tint is taken there, once per vertex in place of once per pixel: the
// most common surfaces of the tunnel cover most of the screen with this program.
bool TintAtVertex(std::uint32_t key) {
    return (key & kVertexLight) != 0 && (key & kTextured) == 0;
}

std::string Switches(std::uint32_t key) {
    const auto fog = key >> kFogShift;
    const bool lit = (key & kLit) != 0;
    const bool vertexLight = (key & kVertexLight) != 0;
    const bool rim = (key & kRim) != 0;
    const auto line = [](const char* name, bool on) {
        return std::string("#define ") + name + (on ? " 1\n" : " 0\n");
    };
    return line("LIT", lit) + line("VERTEX_LIGHT", vertexLight) +
           line("TINT_AT_VERTEX", TintAtVertex(key)) + line("SMOOTH_LIGHT", lit && !vertexLight) +
           line("RIM", rim) + line("TEXTURED", (key & kTextured) != 0) +
           line("TWO_SIDED", (key & kTwoSided) != 0) + line("VIEW", fog != 0 || rim) +
           "#define FOG " + std::to_string(fog) + "\n";
}

std::string Describe(std::uint32_t key) {
    static const char* const kFog[] = {"no fog", "linear fog", "exponential fog",
                                       "squared exponential fog"};
    std::string text = (key & kLit) != 0 ? "lit" : "unlit";
    if ((key & kVertexLight) != 0) {
        text += ", light per vertex";
    }
    if ((key & kRim) != 0) {
        text += ", rim";
    }
    if ((key & kTextured) != 0) {
        text += ", textured";
    }
    if ((key & kTwoSided) != 0) {
        text += ", two-sided";
    }
    return text + ", " + kFog[key >> kFogShift];
}

class SpecialisedShading final : public GlSurfaceShading {
public:
    ~SpecialisedShading() override {
        for (const Program& p : programs_) {
            if (p.id != 0) {
                glDeleteProgram(p.id);
            }
        }
    }

    // Every program is built at its first use, none ahead: the first frame draws only fogged
    // kinds, and a program built for nothing held its link's and the driver's heap from the
    // first frame on. A context that builds no program at all still fails the game's start at
    // once, in the interface's first program, which the interface builds when it is made.
    bool Init() override { return true; }

    void SetView(const SurfaceView& view) override {
        view_ = view;
        ++viewSerial_;
        current_ = 0;
    }

    bool Use(const Surface& surface) override {
        const std::uint32_t key = KeyOf(surface, view_.fog.mode);
        Program& p = programs_[key];
        if (p.id == 0 && (p.failed || !Build(key))) {
            return false;
        }
        if (current_ != p.id) {
            glUseProgram(p.id);
            current_ = p.id;
        }
        if (p.viewSerial != viewSerial_) {
            SetViewValues(p);
            p.viewSerial = viewSerial_;
            p.material = nullptr;
        }
        if (p.material != surface.material) {
            SetMaterialValues(p, key, *surface.material);
            p.material = surface.material;
        }
        return true;
    }

    int ProgramCount() const override { return built_; }

private:
    struct Program {
        GLuint id = 0;
        bool failed = false;
        GLint viewProjection = -1;
        GLint cameraPosition = -1;
        GLint color = -1;
        GLint light = -1;
        GLint toLight = -1;
        GLint rim = -1;
        GLint fogColor = -1;
        GLint fog = -1;
        GLint tint = -1;
        bool tintAtVertex = false;
        std::uint64_t viewSerial = 0;
        const Material* material = nullptr;
    };

    bool Build(std::uint32_t key) {
        Program& p = programs_[key];
        const std::string switches = Switches(key);
        const std::string vertex = switches + kVertexShader;
        const std::string fragment = switches + kFragmentShader;
        p.id = gl::BuildProgram(vertex.c_str(), fragment.c_str(), "render");
        if (p.id == 0) {
            p.failed = true;
            Log::Error("render: no program for surfaces " + Describe(key) +
                       "; they are not drawn");
            return false;
        }
        const auto at = [&p](const char* name) { return glGetUniformLocation(p.id, name); };
        p.viewProjection = at("uViewProjection");
        p.cameraPosition = at("uCameraPosition");
        p.color = at("uColor");
        p.light = at("uLight");
        p.toLight = at("uToLight");
        p.rim = at("uRim");
        p.fogColor = at("uFogColor");
        p.fog = at("uFog");
        p.tint = at("uTint");
        p.tintAtVertex = TintAtVertex(key);
        glUseProgram(p.id);
        glUniform1i(at("uTexture"), 0);
        current_ = p.id;
        ++built_;
        return true;
    }

    void SetViewValues(const Program& p) const {
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(view_.viewProjection));
        glUniform3fv(p.cameraPosition, 1, glm::value_ptr(view_.cameraPosition));
        const glm::vec3 toLight = -view_.lightDirection;
        glUniform3fv(p.toLight, 1, glm::value_ptr(toLight));
        const Fog& fog = view_.fog;
        const glm::vec3 fogColor =
            p.tintAtVertex ? fog.color * view_.tint.w + glm::vec3(view_.tint) : fog.color;
        glUniform3fv(p.fogColor, 1, glm::value_ptr(fogColor));
        glUniform4fv(p.tint, 1, glm::value_ptr(view_.tint));
        switch (fog.mode) {
        case FogMode::Off:
            break;
        case FogMode::Linear:
            glUniform2f(p.fog, fog.end, 1.0f / std::max(fog.end - fog.start, 1e-6f));
            break;
        case FogMode::Exponential:
            glUniform2f(p.fog, -fog.density * kLog2E, 0.0f);
            break;
        case FogMode::ExponentialSquared:
            glUniform2f(p.fog, -fog.density * fog.density * kLog2E, 0.0f);
            break;
        }
    }

    void SetMaterialValues(const Program& p, std::uint32_t key, const Material& m) const {
        const glm::vec3 rgb(m.color);
        const float alpha = m.transparent ? m.color.w : 1.0f;
        glm::vec3 color = rgb;
        if (m.lit) {
            color = rgb * (view_.ambient + m.emission);
            const glm::vec3 light = rgb * view_.lightColor;
            glUniform3fv(p.light, 1, glm::value_ptr(light));
            const glm::vec3 rim = glm::vec3(m.rim) * m.rim.w;
            glUniform3fv(p.rim, 1, glm::value_ptr(rim));
        } else if ((key & kTextured) == 0) {
            color = ScaledToScreen(rgb);
            glUniform3f(p.light, 0.0f, 0.0f, 0.0f); // KeyOf: the lit program, unlit
        }
        glUniform4f(p.color, color.x, color.y, color.z, alpha);
    }

    std::array<Program, kKinds> programs_{};
    SurfaceView view_;
    std::uint64_t viewSerial_ = 0;
    GLuint current_ = 0;
    int built_ = 0;
};

} // namespace

glm::vec3 ScaledToScreen(glm::vec3 rgb) {
    const float peak = std::max({rgb.x, rgb.y, rgb.z});
    return peak > 1.0f ? rgb / peak : rgb;
}

std::unique_ptr<GlSurfaceShading> MakeSurfaceShading() {
    return std::make_unique<SpecialisedShading>();
}

} // namespace platform
