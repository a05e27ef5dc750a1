/*
 * Shades surfaces with a single GLSL program that chooses lighting, rim and fog by uniforms at run
 * time. SetView only stores the view; the first Use after it uploads the view's uniforms, and each
 * Use uploads the material's. Init must have succeeded before Use, and the GL calls need a current
 * context.
 */
#include "common/OneProgramShading.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl/GlProgram.h"

namespace testing_support {
namespace {

// aWorld is a mat4 and so takes locations 3 to 6. Dividing the normal by the squared column
// lengths before applying the matrix equals the inverse transpose while the columns are
// perpendicular. With scale (2, 1, 1), normal (1, 1, 0) becomes (0.25, 1, 0), then (0.5, 1, 0),
// leaning away from the stretched axis. The 1e-12 floor avoids dividing by zero on a flattened
// axis.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aWorld;
uniform mat4 uViewProjection;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world = aWorld * vec4(aPosition, 1.0);
    mat3 m = mat3(aWorld);
    vec3 squared = max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])), vec3(1e-12));
    vNormal = m * (aNormal / squared);
    vWorldPosition = world.xyz;
    vUv = vec2(aUv.x, 1.0 - aUv.y);
    gl_Position = uViewProjection * world;
}
)";

// Fog modes match FogMode: 0 off, 1 linear, 2 exponential, 3 squared exponential.
constexpr const char* kFragmentShader = R"(
precision highp float;
in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform float uEmission;
uniform int uLit;
uniform sampler2D uTexture;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uCameraPosition;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
// Rim light: colour, and strength in a; lights a lit surface where it turns away from the
// eye, so a dark hull keeps a bright outline against a dark background.
uniform vec4 uRim;
layout(location = 0) out vec4 oColor;

float FogVisibility(float d) {
    if (uFogMode == 1) {
        float range = max(uFogParams.y - uFogParams.x, 1e-6);
        return clamp((uFogParams.y - d) / range, 0.0, 1.0);
    }
    if (uFogMode == 2) {
        return exp(-uFogParams.z * d);
    }
    if (uFogMode == 3) {
        float x = uFogParams.z * d;
        return exp(-x * x);
    }
    return 1.0;
}

void main() {
    vec4 base = uColor * texture(uTexture, vUv);
    vec3 rgb = base.rgb;
    if (uLit != 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) {
            n = -n;
        }
        float diffuse = max(dot(n, -uLightDirection), 0.0);
        rgb = base.rgb * (vec3(uAmbient + uEmission) + uLightColor * diffuse);
        if (uRim.a > 0.0) {
            float edge = 1.0 - max(dot(n, normalize(uCameraPosition - vWorldPosition)), 0.0);
            rgb += uRim.rgb * (uRim.a * edge * edge * edge);
        }
    }
    // Too bright is scaled down as a whole, not clipped per channel, so an amber light stays
    // amber instead of turning yellow.
    float peak = max(rgb.r, max(rgb.g, rgb.b));
    if (peak > 1.0) {
        rgb /= peak;
    }
    float visibility = FogVisibility(length(vWorldPosition - uCameraPosition));
    oColor = vec4(mix(uFogColor, rgb, visibility), base.a);
}
)";


// A name that is not an active uniform gives -1, which the glUniform calls silently ignore.
GLint At(std::uint32_t program, const char* name) {
    return glGetUniformLocation(program, name);
}

} // namespace

OneProgramShading::~OneProgramShading() {
    glDeleteProgram(program_);
}

bool OneProgramShading::Init() {
    program_ = platform::gl::BuildProgram(kVertexShader, kFragmentShader, "reference render");
    return program_ != 0;
}

void OneProgramShading::SetView(const platform::SurfaceView& view) {
    view_ = view;
    // The upload waits for Use because glUniform calls write to the program bound at that moment.
    viewSet_ = false;
}

bool OneProgramShading::Use(const platform::Surface& surface) {
    glUseProgram(program_);
    // Uniform values stay with the program between draws, so later surfaces of the same view skip
    // this block.
    if (!viewSet_) {
        viewSet_ = true;
        glUniformMatrix4fv(At(program_, "uViewProjection"), 1, GL_FALSE,
                           glm::value_ptr(view_.viewProjection));
        glUniform3fv(At(program_, "uCameraPosition"), 1, glm::value_ptr(view_.cameraPosition));
        glUniform3fv(At(program_, "uLightDirection"), 1, glm::value_ptr(view_.lightDirection));
        glUniform3fv(At(program_, "uLightColor"), 1, glm::value_ptr(view_.lightColor));
        glUniform1f(At(program_, "uAmbient"), view_.ambient);
        const platform::Fog& fog = view_.fog;
        glUniform1i(At(program_, "uFogMode"), static_cast<GLint>(fog.mode));
        glUniform3fv(At(program_, "uFogColor"), 1, glm::value_ptr(fog.color));
        // Linear fog reads start and end: with 10 and 50, a point 20 away keeps (50 - 20) / 40 =
        // 0.75 of its colour. Both exponential modes read only the density.
        glUniform3f(At(program_, "uFogParams"), fog.start, fog.end, fog.density);
        // The sampler reads texture unit 0, so the surface's texture has to be bound there when it
        // is drawn.
        glUniform1i(At(program_, "uTexture"), 0);
    }
    const platform::Material& material = *surface.material;
    glm::vec4 color = material.color;
    // The colour's own alpha counts only for transparent materials; the texture's alpha still
    // multiplies in either case.
    if (!material.transparent) {
        color.w = 1.0f;
    }
    glUniform4fv(At(program_, "uColor"), 1, glm::value_ptr(color));
    glUniform1f(At(program_, "uEmission"), material.emission);
    // Unlit surfaces skip ambient, emission, diffuse and rim, but still get the brightness limit
    // and fog.
    glUniform1i(At(program_, "uLit"), material.lit ? 1 : 0);
    // Strength falls with the cube of the edge term, so at 0.5 only an eighth of the rim remains.
    glUniform4fv(At(program_, "uRim"), 1, glm::value_ptr(material.rim));
    return true;
}

} // namespace testing_support
