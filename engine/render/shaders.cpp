/*
 * Holds the GLSL sources for meshes, shadows, sky, particles and UI as pieces to be joined before
 * compiling. A prelude has to come first, and the mesh and shadow vertex shaders also need the
 * instance block in front, since they use its inputs without declaring them. Most pieces are
 * constants, while the UI fragment shader is put together at run time from the number of texture
 * slots. Meshes and particles share one fog format: start, inverse span and an on switch.
 */
#include "engine/render/shaders_local.h"

#include <string>

namespace duckrail::render_detail {

// GLSL wants the version line before everything else, so any define has to be inserted after the
// prelude.
const char* const kDesktopPrelude = "#version 330 core\n";
// ES fragment shaders have no default precision for float, and sampler2DShadow has none in any
// stage, so the shaders would not compile without these lines.
const char* const kEsPrelude =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "precision highp sampler2DShadow;\n";

// Each vertex of a batch's copies of the mesh carries its copy's number, which picks the copy's
// instance (nine vec4s, kInstanceFloats) from the batch's block. INSTANCE_BATCH, the copies one
// draw holds, is defined in front by the renderer.
const char* const kInstanceBlock = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aCopy;
layout(std140) uniform Instances {
  vec4 uInstances[INSTANCE_BATCH * 9];
};
)";

// Of an instance's nine vectors, 0 to 3 are the model matrix, 4 to 6 the matrix for normals, 7 the
// colour and 8 the emission; copy 2 therefore starts at vector 18. The offset along the normal
// moves only the shadow lookup, never the drawn vertex.
const char* const kMeshVertex = R"(
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uCameraPos;
uniform float uNormalOffset;
out vec3 vNormal;
out vec4 vColor;
out vec4 vEmission;
out vec4 vLightPos;
out float vDistance;
out vec3 vWorld;
void main() {
  int i = int(aCopy) * 9;
  mat4 model = mat4(uInstances[i], uInstances[i + 1], uInstances[i + 2], uInstances[i + 3]);
  vec4 world = model * vec4(aPosition, 1.0);
  vec3 n = normalize(mat3(uInstances[i + 4].xyz, uInstances[i + 5].xyz, uInstances[i + 6].xyz) *
                     aNormal);
  vNormal = n;
  vWorld = world.xyz;
  vColor = uInstances[i + 7];
  vEmission = uInstances[i + 8];
  vLightPos = uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0);
  vDistance = length(world.xyz - uCameraPos);
  gl_Position = uViewProj * world;
}
)";

// Placed in front of kMeshFragment, it swaps the interpolated normal for one taken from the screen
// derivatives of the world position, which gives each triangle a single flat normal.
const char* const kFacetedDefine = "#define FACETED\n";

// Points outside the shadow map count as lit. A fully shadowed point at strength 0.6 keeps 0.4 of
// the direct light. Ambient runs from the ground colour for a normal pointing down to the sky
// colour for one pointing up, half of each at the side. An emission w above 0.5 skips the
// lighting, but the emission colour is added and fog applied in both cases.
const char* const kMeshFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec4 vEmission;
in vec4 vLightPos;
in float vDistance;
in vec3 vWorld;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform float uShadowBias;
uniform vec2 uShadowExtent;  // the part of the map drawn this frame
uniform vec3 uFogColor;
uniform vec3 uFog;
layout(location = 0) out vec4 fragColor;
float ShadowLight(vec4 lightPos) {
  vec3 p = lightPos.xyz / lightPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float z = p.z - uShadowBias;
  return texture(uShadowMap, vec3(p.xy * uShadowExtent, z));
}
void main() {
#ifdef FACETED
  // Faceted look from shared-vertex meshes: the triangle's own normal, turned to the eye.
  vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
  if (dot(n, uCameraPos - vWorld) < 0.0) n = -n;
#else
  vec3 n = normalize(vNormal);
#endif
  vec3 color = vColor.rgb;
  vec3 shaded;
  if (vEmission.w > 0.5) {
    shaded = color;
  } else {
    float direct = max(dot(n, -uLightDir), 0.0);
    if (uShadowStrength > 0.0) direct *= mix(1.0, ShadowLight(vLightPos), uShadowStrength);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    shaded = color * (ambient + uLightColor * direct);
  }
  shaded += vEmission.rgb;
  if (uFog.z > 0.5) {
    float f = clamp((vDistance - uFog.x) * uFog.y, 0.0, 1.0);
    shaded = mix(shaded, uFogColor, f);
  }
  fragColor = vec4(shaded, vColor.a);
}
)";

// Reads only the model matrix, the first 16 floats of an instance. ShadowPass compares just those
// floats to decide whether the old map still holds, so anything more read here must join that key.
const char* const kShadowVertex = R"(
uniform mat4 uLightViewProj;
void main() {
  int i = int(aCopy) * 9;
  mat4 model = mat4(uInstances[i], uInstances[i + 1], uInstances[i + 2], uInstances[i + 3]);
  gl_Position = uLightViewProj * (model * vec4(aPosition, 1.0));
}
)";

// Empty because the pass wants only depth, which is written without any colour output.
const char* const kShadowFragment = R"(
void main() {}
)";

// The points on the near and far planes behind each pixel are worked out per corner: they are
// linear in the screen position (every corner has w = 1), so interpolating them gives each
// pixel's own, and the pixels are spared two matrix products each.
const char* const kSkyVertex = R"(
uniform mat4 uInvViewProj;
out vec4 vNear;
out vec4 vFar;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vec2 ndc = p * 2.0 - 1.0;
  vNear = uInvViewProj * vec4(ndc, -1.0, 1.0);
  vFar = uInvViewProj * vec4(ndc, 1.0, 1.0);
  gl_Position = vec4(ndc, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
}
)";

// The ray runs from the near to the far point, each divided by its own w only after interpolation.
// The power below 1 makes the colour leave the horizon quickly: at dir.y = 0.5 it is already about
// two thirds of the way to the top.
const char* const kSkyFragment = R"(
in vec4 vNear;
in vec4 vFar;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyBottom;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 dir = normalize(vFar.xyz / vFar.w - vNear.xyz / vNear.w);
  // Toward the top above the horizon, toward the bottom below it: one power for either side
  // (software GL runs both sides of a branch).
  vec3 c = mix(uSkyHorizon, dir.y >= 0.0 ? uSkyTop : uSkyBottom, pow(abs(dir.y), 0.6));
  // Half a step of noise hides the bands of a slow 8-bit gradient (a hash of the pixel's place
  // from two fractions: no sine, which software GL works out at length).
  float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  fragColor = vec4(c + (noise - 0.5) / 255.0, 1.0);
}
)";

// Vertices 0 to 3 become the corners (-1,-1), (1,-1), (-1,1) and (1,1), turned by the angle in
// radians and spread along the camera's right and up axes. The size is the full width, hence the
// half. The corner is passed on unturned.
const char* const kParticleVertex = R"(
layout(location = 0) in vec4 iPositionSize;
layout(location = 1) in vec4 iColor;
layout(location = 2) in vec4 iRotationLook;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uCameraPos;
out vec4 vColor;
out vec2 vCorner;
flat out float vLook;
out float vDistance;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  float s = sin(iRotationLook.x);
  float k = cos(iRotationLook.x);
  vec2 r = vec2(c.x * k - c.y * s, c.x * s + c.y * k);
  vec3 world = iPositionSize.xyz + (uRight * r.x + uUp * r.y) * (0.5 * iPositionSize.w);
  vColor = iColor;
  vCorner = c;
  vLook = iRotationLook.y;
  vDistance = length(world - uCameraPos);
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// A disc fades out between 0.8 and 1.0 of its half width, so the quad's corners, at about 1.41,
// vanish. Pixels with next to no alpha are dropped before blending. Fog changes the colour and
// leaves the alpha alone.
const char* const kParticleFragment = R"(
in vec4 vColor;
in vec2 vCorner;
flat in float vLook;
in float vDistance;
uniform vec3 uFogColor;
uniform vec3 uFog;
layout(location = 0) out vec4 fragColor;
void main() {
  float a = vColor.a;
  if (vLook > 0.5) a *= 1.0 - smoothstep(0.8, 1.0, length(vCorner));
  if (a < 0.004) discard;
  vec3 c = vColor.rgb;
  if (uFog.z > 0.5) c = mix(c, uFogColor, clamp((vDistance - uFog.x) * uFog.y, 0.0, 1.0));
  fragColor = vec4(c, a);
}
)";

// Positions are pixels counted from the lower left: on a screen 800 wide, x = 0 lands at -1, 400
// at 0 and 800 at 1.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSlot;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out float vSlot;
void main() {
  vUv = aUv;
  vColor = aColor;
  vSlot = aSlot;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

namespace {

// Picks the slot's sampler by halving the range: four comparisons for sixteen slots (GLSL 3.30
// and ES 3.00 cannot index an array of samplers with a varying).
std::string PickSampler(int low, int high, const std::string& indent) {
  // The level is given outright because the texture is read inside a branch, where neighbouring
  // pixels may go different ways and the implicit derivatives are undefined.
  if (low == high) return indent + "t = textureLod(uTex" + std::to_string(low) + ", vUv, 0.0);\n";
  // For 0 to 15 the middle is 7, which leaves 0 to 7 and 8 to 15. Neither half is ever empty, so
  // the recursion ends at single slots.
  const int mid = (low + high) / 2;
  return indent + "if (slot <= " + std::to_string(mid) + ") {\n" +
         PickSampler(low, mid, indent + "  ") + indent + "} else {\n" +
         PickSampler(mid + 1, high, indent + "  ") + indent + "}\n";
}

}  // namespace

// The text is built on the first call and kept in a static, so the returned pointer stays valid
// after the function returns.
const char* UiFragment() {
  static const std::string source = [] {
    std::string s = "in vec2 vUv;\nin vec4 vColor;\nflat in float vSlot;\n";
    for (int i = 0; i < kUiTextureSlots; ++i) {
      s += "uniform sampler2D uTex" + std::to_string(i) + ";\n";
    }
    s += "layout(location = 0) out vec4 fragColor;\nvoid main() {\n";
    // The slot arrives as a float; adding a half before cutting off the fraction turns 2.9999 into
    // 3 rather than 2.
    s += "  int slot = int(vSlot + 0.5);\n  vec4 t;\n";
    s += PickSampler(0, kUiTextureSlots - 1, "  ");
    s += "  fragColor = t * vColor;\n}\n";
    return s;
  }();
  return source.c_str();
}

}  // namespace duckrail::render_detail
