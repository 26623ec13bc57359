/*
 * Supplies the GLSL ES 3.00 source text for the scene, the depth pass, the minimap and the
 * interface; nothing here calls GL. Most programs are fixed strings, but a scene fragment shader
 * is put together on request: programSurface picks the program that draws a surface, and
 * sceneFragmentSource writes #define lines for that surface and its light counts ahead of one
 * common body. Surfaces with a program of their own have their look written in as literals. The
 * small things share one program and read their look from the uLook array, which lookConstants
 * fills, so the slot numbers there and in the shader text must change together.
 */
#include "platform/desktop/GlShaders.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/render/Material.h"

namespace hm::shaders {

// The house: per-pixel light from a few lamps and the torch, ambient, fog, and each surface's
// detail drawn procedurally from its uv in metres. Lighting is linear; the picture is tone mapped
// and sRGB encoded here since the default framebuffer takes the values as they are.
const char* const kSceneVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 5) in float aGlow;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uTint;
uniform float uEmissive;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vGlow;
// The depth pass and the surface programs share this shader: the same depth to the last bit.
invariant gl_Position;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    vColor = aColor * uTint;
    vGlow = aGlow * uEmissive;
    gl_Position = uViewProjection * world;
}
)";

namespace {

// Everything after the lines that name the surface. Each surface gets a program of its own, so a
// pixel runs only its own surface's detail: the software rasteriser runs both sides of a branch
// that differs between pixels, and a branch on the surface would make every pixel pay for all.
const char* const kSceneFragmentBody = R"(
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vGlow;

uniform vec3 uCameraPosition;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform float uFogDensity;
// The lights reaching what is drawn, spots first; the ones a draw does not need are black.
#if MAX_LIGHTS > 0
uniform vec4 uLightPosition[MAX_LIGHTS];   // xyz, one over the range
uniform vec4 uLightColor[MAX_LIGHTS];      // rgb times intensity, w: 1 for a spot
uniform vec4 uLightDirection[MAX_LIGHTS];  // xyz forward, w: cosine of half the cone
#endif
uniform float uExposure;
uniform float uVignette;
uniform float uGrain;
uniform float uTime;
uniform vec4 uViewport;  // x, y, width, height of the target in pixels
uniform sampler2D uNoise;
#if SHARED_LOOK
// The look of the surface drawn, for programs that draw several (see lookConstants).
uniform vec4 uLook[LOOK_SLOTS];
#endif
out vec4 fragColor;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}
// Smooth value noise from a tiling texture (32 cells across, mipmapped, so fine detail fades to
// its average with distance instead of shimmering). p is in noise cells. One fetch gives four
// signals at once: r the noise, g four octaves of it summed (fractal noise), b noise eight times
// finer, a fractal noise of another seed. A fetch is the dearest thing a pixel does on the
// software rasteriser, so each surface takes one or two and makes its detail from those.
vec4 noise4(vec2 p) { return texture(uNoise, p * (1.0 / 32.0)); }
// Value noise along one axis, from a hash: streaks that run down a wall.
float noise1(float x) {
    float i = floor(x), f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(hash12(vec2(i, 7.0)), hash12(vec2(i + 1.0, 7.0)), f);
}
// Distance in metres to the nearest edge of a grid cell, for joints and grout.
float edgeDistance(vec2 cell, vec2 size) {
    vec2 d = min(cell, 1.0 - cell) * size;
    return min(d.x, d.y);
}

struct Look {
    vec3 albedo;
    float roughness;
    float metallic;
    float height;  // relief for the bump, in arbitrary units
    float bump;    // how strongly the relief tilts the normal
    float alpha;
};

// wall: 1 on upright faces, 0 on floors and ceilings (drips and streaks run down walls only).
// footprint: metres of surface under one pixel; fine analytic patterns fade out before they alias.
Look surfaceLook(vec2 uv, float wall, float footprint) {
    vec4 base = BASE_COLOR;
    float scale = max(PATTERN_SCALE, 0.001);
    Look l = Look(base.rgb * vColor.rgb, ROUGHNESS, METALLIC, 0.0, 0.0, base.a);
#if SURFACE == PLASTER
    vec4 broad = noise4(uv * 0.6 + 3.7);
    vec4 near = noise4(uv * 3.0);
    float n = near.g;
    float stain = smoothstep(0.5, 0.75, broad.g);
    // Drips: streaks down the wall where the damp patches are.
    float drip = smoothstep(0.55, 0.9, noise1(uv.x * 9.0)) * smoothstep(0.7, 0.35, broad.a) * wall;
    l.albedo *= 0.8 + 0.35 * n;
    l.albedo = mix(l.albedo, l.albedo * vec3(0.55, 0.45, 0.3), clamp(stain * 0.8 + drip * 0.5, 0.0, 1.0));
    l.height = n + near.b * 0.15;
    l.bump = 0.6;
#elif SURFACE == WALLPAPER
    float period = scale * 2.0;
    vec2 cellCount = vec2(uv.x / period, uv.y / (period * 1.4));
    float row = floor(cellCount.y);
    cellCount.x += 0.5 * mod(row, 2.0);
    vec2 local = fract(cellCount) * 2.0 - 1.0;
    vec2 q = vec2(abs(local.x), local.y);
    // Six petals round a centre: cos(6a) of the angle a about it, from the cosine's square by
    // the Chebyshev polynomial, which costs the software rasteriser far less than atan and cos.
    vec2 fromCentre = q - vec2(0.0, 0.15);
    float r2 = dot(fromCentre, fromCentre);
    float c2 = fromCentre.x * fromCentre.x / max(r2, 1e-12);
    float cos6 = ((32.0 * c2 - 48.0) * c2 + 18.0) * c2 - 1.0;
    float petal = abs(sqrt(r2) - 0.34 - 0.1 * cos6);
    float motif = smoothstep(0.07, 0.0, petal) + smoothstep(0.16, 0.05, length(q - vec2(0.0, -0.55)));
    motif += smoothstep(0.05, 0.0, abs(q.x - 0.55 + 0.3 * q.y * q.y)) * step(abs(q.y), 0.6) * 0.6;
    float stripe = smoothstep(0.02, 0.0, abs(fract(uv.x / period) - 0.5) * period - 0.004) *
                   (1.0 - smoothstep(0.004, 0.02, footprint));
    vec3 ground = l.albedo;
    vec3 ink = l.albedo * vec3(1.7, 1.5, 1.05);
    l.albedo = mix(ground, ink, clamp(motif, 0.0, 1.0) * 0.6);
    l.albedo = mix(l.albedo, ground * 0.5, stripe * 0.7);
    // Years of damp: grime, stains from above, and paper peeled back to the plaster.
    vec4 damp = noise4(uv * 1.2 + 31.0);
    float grime = damp.a;
    l.albedo *= 0.7 + 0.5 * grime;
    float streak = smoothstep(0.6, 0.95, noise1(uv.x * 6.0)) * smoothstep(0.3, 0.7, damp.r) * wall;
    l.albedo *= 1.0 - streak * 0.35;
    float peel = smoothstep(0.7, 0.73, damp.g);
    vec3 underneath = PLASTER_COLOR * vec3(0.75, 0.68, 0.52) * (0.7 + 0.4 * damp.b);
    l.albedo = mix(l.albedo, underneath, peel);
    l.height = motif * 0.2 + peel * 0.8 + grime * 0.2;
    l.bump = 0.35;
    l.roughness = mix(l.roughness, 0.55, clamp(motif, 0.0, 1.0) * (1.0 - peel));
#elif SURFACE == WOOD
    vec4 w = noise4(uv * vec2(1.5, 24.0));
    float wave = w.g * 5.0;
    float grain = 0.5 + 0.5 * sin(uv.y * 90.0 + wave * 3.0) * (1.0 - smoothstep(0.01, 0.03, footprint));
    float fine = w.b;
    l.albedo *= 0.65 + 0.35 * grain + 0.2 * fine;
    l.albedo *= 0.85 + 0.3 * w.a;
    l.height = grain * 0.3 + fine * 0.2;
    l.bump = 0.25;
#elif SURFACE == WOOD_FLOOR
    float width = scale;
    float row = floor(uv.y / width);
    float along = uv.x + hash12(vec2(row, 3.1)) * 7.0;
    float plankLength = 1.1 + 0.9 * hash12(vec2(row, 8.3));
    float segment = floor(along / plankLength);
    vec2 cell = vec2(fract(along / plankLength), fract(uv.y / width));
    float joint = smoothstep(0.0, 0.0035, edgeDistance(cell, vec2(plankLength, width)));
    float id = hash12(vec2(row, segment));
    vec4 w = noise4(vec2(along * 1.5, uv.y * 26.0) + id * 13.0);
    float wave = w.g * 5.0;
    float grain = 0.5 + 0.5 * sin(uv.y * 140.0 + wave * 2.5 + id * 6.0) * (1.0 - smoothstep(0.008, 0.025, footprint));
    l.albedo *= (0.6 + 0.6 * id) * (0.7 + 0.3 * grain) * (0.75 + 0.4 * w.a);
    // Dust gathers in the joints; the varnish has worn dull in patches.
    l.albedo = mix(l.albedo * 0.15, l.albedo, joint);
    float wear = mix(hash12(vec2(segment, row + 5.0)), w.r, 0.5);
    l.roughness = mix(0.95, mix(0.35, 0.8, wear), joint);
    l.height = joint * 0.7 + grain * 0.08;
    l.bump = 0.5;
#elif SURFACE == GLASS
    float smudge = noise4(uv * 5.0).g;
    l.alpha = clamp(base.a + smudge * 0.12, 0.0, 1.0);
    l.roughness = 0.05 + smudge * 0.2;
#elif SURFACE == FABRIC
    vec2 w = uv / scale;
    float weave = sin(w.x * 6.2832) * sin(w.y * 6.2832) * (1.0 - smoothstep(scale * 0.3, scale, footprint));
    vec4 cloth = noise4(uv * 2.5 + 11.0);
    float stain = smoothstep(0.55, 0.8, cloth.g);
    l.albedo *= 0.85 + 0.12 * weave + 0.2 * cloth.a;
    l.albedo = mix(l.albedo, l.albedo * vec3(0.6, 0.5, 0.3), stain * 0.7);
    l.height = weave * 0.3;
    l.bump = 0.3;
#elif SURFACE == SKIN
    vec4 fine = noise4(uv * 9.0 + 4.0);
    vec4 broad = noise4(uv * 3.0 + 7.0);
    float mottle = fine.a;
    float vein = smoothstep(0.03, 0.0, abs(fine.g - 0.5));
    float bruise = smoothstep(0.55, 0.75, broad.g);
    l.albedo *= 0.7 + 0.45 * mottle;
    l.albedo = mix(l.albedo, vec3(0.1, 0.11, 0.13), vein * 0.5);
    l.albedo = mix(l.albedo, l.albedo * vec3(0.45, 0.4, 0.42), bruise);
    // Grime settles low and in the creases.
    l.albedo *= 0.75 + 0.25 * smoothstep(0.2, 0.7, broad.a);
    l.height = mottle * 0.6 + vein * 0.2;
    l.bump = 0.5;
#elif SURFACE == CARPET
    vec2 c = fract(uv / scale) - 0.5;
    float diamond = abs(c.x) + abs(c.y);
    float motif = smoothstep(0.05, 0.0, abs(diamond - 0.3)) + smoothstep(0.08, 0.0, diamond);
    // The pile is finer than a pixel but up close: seen from further it is its average.
    float pile = mix(hash12(floor(uv * 500.0)), 0.5, smoothstep(0.001, 0.004, footprint));
    l.albedo = mix(l.albedo, l.albedo * vec3(2.2, 1.8, 1.0), motif * 0.6);
    l.albedo *= (0.75 + 0.3 * pile) * (0.6 + 0.6 * noise4(uv * 1.5).g);
    l.height = pile * 0.3;
    l.bump = 0.3;
#elif SURFACE == TILE
    vec2 cell = fract(uv / scale);
    vec2 id = floor(uv / scale);
    float grout = smoothstep(0.0, 0.003, edgeDistance(cell, vec2(scale)));
    l.albedo *= 0.85 + 0.2 * hash12(id);
    l.albedo = mix(vec3(0.06, 0.055, 0.05), l.albedo, grout);
    l.albedo *= 0.8 + 0.3 * noise4(uv * 3.0).g;
    l.roughness = mix(0.9, l.roughness, grout);
    l.height = grout;
    l.bump = 0.6;
#elif SURFACE == BRICK
    vec2 size = vec2(scale, scale * 0.34);
    float row = floor(uv.y / size.y);
    vec2 cell = vec2(fract(uv.x / size.x + 0.5 * mod(row, 2.0)), fract(uv.y / size.y));
    vec2 id = vec2(floor(uv.x / size.x + 0.5 * mod(row, 2.0)), row);
    float mortar = smoothstep(0.0, 0.006, edgeDistance(cell, size));
    vec4 clay = noise4(uv * 9.0);
    l.albedo *= (0.7 + 0.5 * hash12(id)) * (0.8 + 0.3 * clay.g);
    l.albedo = mix(vec3(0.12, 0.11, 0.1), l.albedo, mortar);
    l.height = mortar + clay.b * 0.2;
    l.bump = 0.7;
#elif SURFACE == GRAIN
    // Small things' looks from two noise fetches, a fine one and a broad one: paper, crumb,
    // sugar, stone, glaze, hide, brushed and rusting metal; also a lamp's bulb (its own colour,
    // untinted) and the black that shows only its glow (the enemy's eyes and mouth). The weights
    // pick and scale the fetches' signals; a crack is a line through one, rust a patch of another.
    // uLook holds, from 2 on (see lookConstants): [2] the fetches' scales and the second's
    // offset; [3] the crack's signal; [4], [5] the first fetch's albedo weights, [6] the second's;
    // [7] their bases and how hollow it is; [8] the relief's weights; [9] what a crack does and its
    // width; [10] the rust's colour and whether the vertex colour is left out; [11] rust's signal.
    l.albedo = mix(l.albedo, base.rgb, uLook[10].w);
    vec4 a = noise4(uv * uLook[2].xy);
    vec4 b = noise4(uv * uLook[2].z + uLook[2].w);
    float crack = smoothstep(uLook[9].w, 0.0, abs(dot(a, uLook[3]) - 0.5));
    l.albedo *= (uLook[7].x + dot(a, uLook[4])) * (uLook[7].y + dot(a, uLook[5])) * (1.0 - crack * uLook[9].x);
    l.albedo *= uLook[7].z + dot(b, uLook[6]);
    float rust = smoothstep(0.55, 0.7, dot(b, uLook[11]));
    l.albedo = mix(l.albedo, uLook[10].rgb, rust);
    l.metallic = mix(l.metallic, 0.1, rust);
    l.roughness = mix(l.roughness, 0.9, crack * uLook[9].y);
    l.roughness = mix(l.roughness, 0.95, rust);
    l.height = dot(a, uLook[8]) + crack * uLook[9].z + rust * 0.5;
    l.bump = uLook[1].w;
    float hollow = uLook[7].w;
    l.albedo *= 1.0 - hollow;
    l.roughness = mix(l.roughness, 1.0, hollow);
#endif
    return l;
}

// Tilts a normal by the screen-space slope of a height (no tangents needed).
vec3 bumpNormal(vec3 n, vec3 position, float height, float strength) {
    vec3 dpdx = dFdx(position), dpdy = dFdy(position);
    float dhdx = dFdx(height), dhdy = dFdy(height);
    vec3 r1 = cross(dpdy, n), r2 = cross(n, dpdx);
    float det = dot(dpdx, r1);
    vec3 gradient = sign(det) * (dhdx * r1 + dhdy * r2);
    // Where the surface is seen edge on the slope means nothing: keep the normal as it is.
    vec3 tilted = abs(det) * n - strength * 0.002 * gradient;
    return abs(det) < 1e-12 ? n : normalize(tilted);
}

vec3 toneMap(vec3 x) {
    x *= uExposure;
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
// The sRGB curve fitted with square roots (within a quarter of a step of 8 bits), far cheaper
// for the software rasteriser than a pow.
vec3 encodeSrgb(vec3 c) {
    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
    vec3 high = 0.662002687 * s1 + 0.684122060 * s2 - 0.323583601 * s3 - 0.0225411470 * c;
    return mix(c * 12.92, high, step(vec3(0.0031308), c));
}

// What one light adds: diffuse into diffuse, highlight into specular. The index is a constant in
// every call, so the light's values are read directly rather than looked up per pixel; a light
// that may be a spot (the first MAX_SPOTS) takes its cone by the share in its colour's w.
// highlightScale is the specular colour with the lobe's normalisation.
#if MAX_LIGHTS > 0
void addLight(const int i, const bool maySpot, vec3 n, vec3 v, vec3 highlightScale, float power, float wrap,
              inout vec3 diffuse, inout vec3 specular) {
    vec3 toLight = uLightPosition[i].xyz - vWorld;
    float inverse = inversesqrt(max(dot(toLight, toLight), 1e-8));
    float d = dot(toLight, toLight) * inverse;
    vec3 dir = toLight * inverse;
    float x = d * uLightPosition[i].w;  // w: one over the range
    x *= x;
    float window = clamp(1.0 - x * x, 0.0, 1.0);
    float attenuation = window * window / (0.3 * d * d + 1.0);
    if (maySpot) {
        float along = dot(-dir, uLightDirection[i].xyz);
        float outer = uLightDirection[i].w;
        // A torch's beam: soft at its edge, a warmer hot centre, a faint ring round it.
        float cone = smoothstep(outer, mix(outer, 1.0, 0.8), along);
        float core = smoothstep(mix(outer, 1.0, 0.7), 1.0, along);
        float ring = smoothstep(0.015, 0.0, abs(along - mix(outer, 1.0, 0.25)));
        attenuation *= mix(1.0, cone * (0.6 + 0.4 * core) + ring * 0.05, uLightColor[i].w);
    }
    vec3 light = uLightColor[i].rgb * attenuation;
    float facing = dot(n, dir);
    diffuse += light * max((facing + wrap) / (1.0 + wrap), 0.0);
    // pow(cosine, power) through the first two terms of its logarithm: one exp2 instead of a
    // pow, the same highlight to the eye.
    vec3 h = dir + v;
    float cosine = max(dot(n, h) * inversesqrt(max(dot(h, h), 1e-8)), 1e-4) - 1.0;
    float highlight = exp2(power * (cosine - 0.5 * cosine * cosine));
    specular += light * highlightScale * (facing > 0.0 ? highlight : 0.0);
}
#endif

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#if NEEDS_FOOTPRINT
    float footprint = max(length(dFdx(vUv)), length(dFdy(vUv)));
#else
    float footprint = 0.0;
#endif
    Look l = surfaceLook(vUv, 1.0 - abs(n.y), footprint);
#if HAS_RELIEF
    n = bumpNormal(n, vWorld, l.height, l.bump);
#endif

#if SURFACE == GRAIN
    vec3 emission = mix(l.albedo, vColor.rgb, uLook[7].w) * vGlow * 4.0;
#else
    vec3 emission = l.albedo * vGlow * 4.0;
#endif

    vec3 toEye = uCameraPosition - vWorld;
    float viewDistance = length(toEye);
    vec3 v = toEye / max(viewDistance, 1e-4);
    vec3 specularColor = mix(vec3(0.04), l.albedo, l.metallic);
    float power = exp2(10.0 * (1.0 - l.roughness) + 1.0);
    vec3 highlightScale = specularColor * ((power + 8.0) / 25.0);
#if SURFACE == SKIN
    float wrap = 0.35;
#else
    float wrap = 0.0;
#endif

    vec3 diffuse = uAmbient * (0.7 + 0.3 * n.y);
    vec3 specular = vec3(0.0);
#if MAX_LIGHTS > 0
    addLight(0, MAX_SPOTS > 0, n, v, highlightScale, power, wrap, diffuse, specular);
#endif
#if MAX_LIGHTS > 1
    addLight(1, MAX_SPOTS > 1, n, v, highlightScale, power, wrap, diffuse, specular);
#endif
#if MAX_LIGHTS > 2
    addLight(2, false, n, v, highlightScale, power, wrap, diffuse, specular);
#endif
#if MAX_LIGHTS > 3
    addLight(3, false, n, v, highlightScale, power, wrap, diffuse, specular);
#endif
    vec3 color = l.albedo * diffuse * (1.0 - l.metallic * 0.8) + specular + emission;
    float alpha = l.alpha;
#if TRANSPARENT
    // Glass shows more of the room behind head-on, more reflection at grazing angles.
    float facing = 1.0 - max(dot(n, v), 0.0);
    float facing2 = facing * facing;
    float fresnel = facing2 * facing2 * facing;
    alpha = clamp(alpha + fresnel * 0.6 + length(specular) * 0.5, 0.0, 1.0);
#endif
    float fogAmount = uFogDensity * viewDistance;
    float fog = 1.0 - exp2(-1.442695 * fogAmount * fogAmount);
    color = mix(color, uFogColor, fog);

    vec3 picture = encodeSrgb(toneMap(color));
    vec2 screen = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
    float edge = length((screen - 0.5) * vec2(uViewport.z / uViewport.w, 1.0) * 0.9);
    picture *= 1.0 - uVignette * smoothstep(0.3, 0.95, edge);
    picture += (hash12(gl_FragCoord.xy + fract(uTime * 7.31) * 113.0) - 0.5) * uGrain;
    fragColor = vec4(picture, alpha);
}
)";

// Writes a vector as a GLSL constructor to paste into a #define. Six decimals are kept, so a
// component below about 0.0000005 turns into zero.
std::string glslVector(const Vec4& v) {
    // Four components between 0 and 1 take 44 characters, so colours fit with plenty to spare;
    // snprintf would cut off a longer text rather than write past the end.
    char text[128];
    std::snprintf(text, sizeof text, "vec4(%.6f, %.6f, %.6f, %.6f)", double(v.x), double(v.y), double(v.z),
                  double(v.w));
    return text;
}

// The fixed format keeps a decimal point on whole numbers: 1 becomes 1.000000. A bare 1 would be
// an int in GLSL ES, which has no implicit conversion to float, and the shader would fail to
// compile where it meets a float.
std::string glslFloat(float f) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", double(f));
    return text;
}

}  // namespace

namespace {
// The small things' program is kept at paper's place.
constexpr int kSharedProgram = int(Surface::Paper);
}  // namespace

// Maps a surface to the one whose program draws it: itself, or paper for the small things. Paper
// takes the default branch and so maps to itself, which means that passing a result in again
// changes nothing; sceneFragmentSource relies on that when it asks sharesProgram about an index
// already mapped. A surface moved into this list also needs its values in grainOf, or it is drawn
// with the neutral look.
int programSurface(int surface) {
    // The clamp comes before the cast, so -1 is treated as surface 0 and an index past the end as
    // the last surface. The default branch clamps again because it returns the index itself.
    switch (Surface(std::clamp(surface, 0, surfaceCount() - 1))) {
        case Surface::Metal:
        case Surface::Brass:
        case Surface::Food:
        case Surface::Icing:
        case Surface::Stone:
        case Surface::Ceramic:
        case Surface::Leather:
        case Surface::Bulb:
        case Surface::Void: return kSharedProgram;
        default: return std::clamp(surface, 0, surfaceCount() - 1);
    }
}

namespace {

// A grainy look (see GRAIN in the shader): how it scales and weighs its noise. Channels of a
// fetch: r noise, g fractal noise, b fine noise, a fractal noise of another seed.
struct Grain {
    // The noise texture is 32 cells across, so the pattern repeats every 32 / scale metres: 4 m
    // for paper at 8, under half a metre for food at 70. The order of the fields matters, since
    // grainOf fills them by position and a swapped pair of floats would still compile.
    float scale;          // of the first fetch, in noise cells per metre
    Vec4 crackChannel;    // which signal a crack follows (zero: no crack)
    // A crack is full where its signal equals 0.5 and fades to nothing this far to either side.
    // With a zero channel the signal is 0, which lies 0.5 from the centre and far outside a width
    // of 0.01, so no crack appears. Keep the width above zero even then: the shader's smoothstep
    // divides by the distance between its edges.
    float crackWidth;
    // The two factors multiply, so one can carry fine detail and the other blotches. For signals
    // from 0 to 1, paper's first factor runs from 0.9 to 1 and its second, with a negative weight,
    // from 1 down to 0.75.
    Vec4 first, second;   // albedo *= (firstBase + first . a) * (secondBase + second . a)
    float firstBase, secondBase;
    // Each of these acts in proportion to the crack's strength. At the centre of a stone crack the
    // albedo is multiplied by 1 - 0.6 = 0.4. crackRoughens is the share of the way towards
    // roughness 0.9, and a negative crackRelief sinks the crack below the surface while a positive
    // one raises it.
    float crackDarkens, crackRoughens, crackRelief;
    Vec4 relief;          // height = relief . a + crack * crackRelief
    // Zero leaves the normal as it is, whatever the relief says, since bumpNormal scales the
    // height's slope by this.
    float bump;
    // With the defaults from here on the second fetch has no effect: a scale of 0 reads one spot
    // for the whole surface, a zero tint ignores what it finds, and the base of 1 multiplies the
    // albedo by 1. That is why the shorter initialisers in grainOf can stop at bump.
    float tintScale = 0;  // the second, broad fetch: albedo *= tintBase + tint . b
    Vec4 tint{0};
    float tintBase = 1;
    // Unequal values draw the noise out into streaks. Metal's 500 by 5 at scale 1 makes cells 2 mm
    // long in u and 20 cm long in v.
    Vec2 stretch{1, 1};    // the first fetch's scale along u and v, times scale
    float tintOffset = 0;  // where the second fetch reads, in noise cells
    // Rust starts where the signal passes 0.55 and is complete at 0.7. A zero channel gives a
    // signal of 0 and therefore no rust.
    Vec4 rustChannel{0};   // rust where this signal of the second fetch is high (zero: none)
    // Replaces the albedo where rust is complete instead of multiplying it, so neither the base
    // colour nor the vertex colour shows through there.
    Vec3 rustColor{0};
};

// Gives the noise weights of a small thing's look. The values follow the order of Grain's fields,
// and those left off the end keep their defaults. lookConstants calls this for surfaces outside
// the shared program too; they fall to the default case, and of the result only the zero bump is
// used.
Grain grainOf(Surface surface) {
    // Unit vectors that pick one channel of a fetch in the shader's dot products. Scaling sets a
    // signal's weight and adding mixes several: g + b * 0.3f is the fractal noise plus a little of
    // the fine noise.
    const Vec4 r(1, 0, 0, 0), g(0, 1, 0, 0), b(0, 0, 1, 0), a(0, 0, 0, 1), none(0);
    switch (surface) {
        case Surface::Paper:  // fibres, and blotches where it has yellowed
            return {8, none, 0.01f, b * 0.1f, g * -0.25f, 0.9f, 1, 0, 0, 0, none, 0};
        case Surface::Food:  // crumb
            return {70, none, 0.01f, g * 0.4f, none, 0.8f, 1, 0, 0, 0, g * 0.4f, 0.3f};
        case Surface::Icing:  // sugar
            return {30, none, 0.01f, b * 0.1f, none, 0.92f, 1, 0, 0, 0, r * 0.1f, 0.15f};
        case Surface::Stone:  // rough, cracked
            // The relief is g + 0.3 b, less 1 at the centre of a crack. With both signals at 0.5
            // the stone stands at 0.65 and the crack's bottom at -0.35.
            return {2.5f, a, 0.02f, g * 0.7f, none, 0.6f, 1, 0.6f, 0, -1, g + b * 0.3f, 0.8f};
        case Surface::Ceramic:  // crackled glaze
            // The crack darkens the glaze by up to 35 percent and stands 0.3 proud of it. No other
            // relief is given, so between the cracks the normal stays smooth. The broad fetch then
            // varies the colour between 0.9 and 1.05.
            return {35, r, 0.025f, none, none, 1, 1, 0.35f, 0, 0.3f, none, 0.2f, 4, g * 0.15f, 0.9f};
        case Surface::Leather:  // pores and cracks in the hide
            // crackRoughens is 1 here, so the centre of a crack has roughness 0.9 whatever the
            // leather's own value is.
            return {40, r, 0.03f, b * 0.3f, none, 0.8f, 1, 0.5f, 1, -0.3f, b * 0.2f, 0.3f, 5, g * 0.35f, 0.8f};
        case Surface::Metal:  // brushed along u, rusting in patches
        case Surface::Brass: {
            // The tint weights are zero and their base is 1, so the second fetch leaves the
            // metal's colour alone. It is still read at scale 9, because the rust set below takes
            // its signal from it.
            Grain metal{1, none, 0.01f, r * 0.3f, none, 0.8f, 1, 0, 0, 0, r * 0.1f, 0.3f, 9, none, 1};
            metal.stretch = Vec2(500, 5);
            metal.tintOffset = 2;
            metal.rustChannel = g;
            // Brass and metal differ here in nothing but the colour of their patches: greenish for
            // brass, reddish brown for the rest. Their base colours come from the material's look.
            metal.rustColor = surface == Surface::Brass ? Vec3(0.05f, 0.09f, 0.06f) : Vec3(0.2f, 0.07f, 0.02f);
            return metal;
        }
        // Neutral values: both factors are 1, and there is no crack, relief or rust. Bulb and Void
        // come here, as their looks are made by the two flags that lookConstants sets.
        default: return {1, none, 0.01f, none, none, 1, 1, 0, 0, 0, none, 0};
    }
}

}  // namespace

// Packs a surface's look into the slots the shader reads as uLook. Slots 0 and 1 are filled for
// any surface, the others just for those of the shared program. It takes the surface itself and
// not programSurface's result, which would turn brass or stone into paper. The highest slot
// written is 11, so kLookSlots must be at least 12.
std::array<Vec4, kLookSlots> lookConstants(int surface) {
    const Surface kind = Surface(std::clamp(surface, 0, surfaceCount() - 1));
    const SurfaceLook& look = surfaceLook(int(kind));
    const Grain grain = grainOf(kind);
    // The empty braces zero the whole array, so slots 2 and up hold zeros rather than leftovers
    // for a surface with its own program.
    std::array<Vec4, kLookSlots> out{};
    out[0] = Vec4(look.baseColor, look.opacity);
    // The shared program reads the first three through the ROUGHNESS, METALLIC and PATTERN_SCALE
    // macros, but takes the bump straight from uLook[1].w.
    out[1] = Vec4(look.roughness, look.metallic, look.patternScale, grain.bump);
    if (sharesProgram(int(kind))) {
        // A bulb shows its own colour without the vertex's tint; the void is all hollow.
        out[2] = Vec4(grain.scale * grain.stretch, grain.tintScale, grain.tintOffset);
        out[3] = grain.crackChannel;
        out[4] = grain.first;
        out[5] = grain.second;
        out[6] = grain.tint;
        // The flag in w multiplies albedo by zero, sets roughness to 1 and makes the emission use
        // the vertex colour in place of the albedo. Without that last step the void's glow would
        // be multiplied by black and vanish.
        out[7] = Vec4(grain.firstBase, grain.secondBase, grain.tintBase, kind == Surface::Void ? 1.0f : 0.0f);
        out[8] = grain.relief;
        // The width sits in w, apart from the three effects. The shader uses it as an edge of its
        // smoothstep, so swapping it with another component would change the shape of the cracks
        // and not just their strength.
        out[9] = Vec4(grain.crackDarkens, grain.crackRoughens, grain.crackRelief, grain.crackWidth);
        // A 1 in w makes the shader go back to the base colour after the vertex colour has been
        // multiplied in. The bulb's glow follows that untinted colour too, since its emission is
        // taken from the albedo.
        out[10] = Vec4(grain.rustColor, kind == Surface::Bulb ? 1.0f : 0.0f);
        out[11] = grain.rustChannel;
    }
    return out;
}

// True for paper itself as well as for the surfaces mapped to it. Out-of-range indices are clamped
// by programSurface first.
bool sharesProgram(int surface) {
    return programSurface(surface) == kSharedProgram;
}

// Builds the complete fragment shader for a surface and a number of lights, spots being the first
// of them. Members of the shared family give identical text for the same counts, so metal and
// paper can use one compiled program and differ in uLook alone. For other surfaces the look is
// part of the text, and a change to it takes effect once the source is built and compiled again.
std::string sceneFragmentSource(int surface, int lights, int spots) {
    // Indexed by the Surface value, so the order must follow the enumeration. The assertion below
    // checks the number of names, not their order: two swapped names would compile and draw each
    // surface with the other's detail.
    static const char* const kNames[] = {"PLASTER", "WALLPAPER", "WOOD",  "WOOD_FLOOR", "METAL",
                                         "GLASS",   "FABRIC",    "PAPER", "CERAMIC",    "SKIN",
                                         "VOID",    "FOOD",      "ICING", "CARPET",     "TILE",
                                         "BRICK",   "STONE",     "BULB",  "LEATHER",    "BRASS"};
    static_assert(sizeof kNames / sizeof kNames[0] == size_t(Surface::Count), "a name for every surface");
    const Surface kind = Surface(programSurface(surface));
    const bool shared = sharesProgram(int(kind));
    // The section of the shader that draws it: its own, or its family's.
    std::string section = kNames[int(kind)];
    // For the family kind is paper, but the shader has no PAPER section. Left at that name, the
    // program would skip the detail code and show a flat base colour.
    if (shared) section = "GRAIN";
    // Surfaces without relief or fine analytic patterns skip the derivatives those need.
    const bool flat = kind == Surface::Glass;
    // Has to list each surface whose section of the shader reads footprint. One left out gets 0,
    // meaning infinitely fine pixels, so its pattern never fades and shimmers at a distance.
    // Wood's lines, for instance, fade between 0.01 and 0.03 m per pixel and are at half strength
    // at 0.02.
    const bool footprint = kind == Surface::Wallpaper || kind == Surface::Wood ||
                           kind == Surface::WoodFloor || kind == Surface::Fabric || kind == Surface::Carpet;
    const SurfaceLook& look = surfaceLook(int(kind));
    // GLSL ES wants the version on the very first line, which is why the common body carries none
    // and everything else is appended after this.
    std::string s = "#version 300 es\n";
    // The preprocessor compares numbers, not names, and GLSL ES rejects an undefined name in an
    // #if. So all the names are defined, whichever surface is built: for wood, SURFACE expands to
    // WOOD and then to 2, and just that section matches.
    for (size_t i = 0; i < size_t(Surface::Count); ++i)
        s += "#define " + std::string(kNames[i]) + " " + std::to_string(i) + "\n";
    // Lies outside the range of the surface indices, so the family's section cannot be mistaken
    // for a surface's own.
    s += "#define GRAIN 100\n";
    s += "#define SURFACE " + section + "\n";
    // The shader's main has calls for lights 0 to 3 and no more, hence the limit of 4. With 0 the
    // light arrays and addLight are left out altogether, as GLSL does not allow an array of no
    // elements.
    s += "#define MAX_LIGHTS " + std::to_string(std::clamp(lights, 0, 4)) + "\n";
    // The cone code is built for lights 0 and 1 at most. With three lights and one spot, light 0
    // gets it and lights 1 and 2 do without, so a spot placed after the first MAX_SPOTS would
    // shine in all directions.
    s += "#define MAX_SPOTS " + std::to_string(std::clamp(spots, 0, 2)) + "\n";
    // Asked of the surface that stands for the program, so the whole family gets paper's answer. A
    // surface joining the family has to agree with paper on transparency.
    s += "#define TRANSPARENT " + std::string(surfaceIsTransparent(int(kind)) ? "1" : "0") + "\n";
    // Glass sets neither height nor bump, so its normal would come out unchanged anyway; leaving
    // bumpNormal out saves its four derivatives.
    s += "#define HAS_RELIEF " + std::string(flat ? "0" : "1") + "\n";
    s += "#define NEEDS_FOOTPRINT " + std::string(footprint ? "1" : "0") + "\n";
    s += "#define LOOK_SLOTS " + std::to_string(kLookSlots) + "\n";
    s += "#define SHARED_LOOK " + std::string(shared ? "1" : "0") + "\n";
    // The body uses the same four macro names in both cases. Here they stand for uniforms that can
    // change from draw to draw, below for constants the shader compiler can fold.
    if (shared) {
        s += "#define BASE_COLOR uLook[0]\n#define ROUGHNESS uLook[1].x\n#define METALLIC uLook[1].y\n";
        s += "#define PATTERN_SCALE uLook[1].z\n";
    } else {
        s += "#define BASE_COLOR " + glslVector(Vec4(look.baseColor, look.opacity)) + "\n";
        s += "#define ROUGHNESS " + glslFloat(look.roughness) + "\n";
        s += "#define METALLIC " + glslFloat(look.metallic) + "\n";
        // A pattern scale of 0 does not cause a division by zero, since the shader raises it to at
        // least 0.001 before dividing by it.
        s += "#define PATTERN_SCALE " + glslFloat(look.patternScale) + "\n";
    }
    // Wallpaper needs it for the plaster that shows where the paper has peeled, a second surface's
    // colour inside its own program. The macro ends in .rgb, so the opacity given here is dropped.
    s += "#define PLASTER_COLOR " + glslVector(Vec4(surfaceLook(int(Surface::Plaster)).baseColor, 1)) +
         ".rgb\n";
    // Comes last because the preprocessor reads from top to bottom: the macros have to exist
    // before the body's first #if.
    s += kSceneFragmentBody;
    return s;
}

// The depth pass: nothing to colour.
const char* const kDepthFragment = R"(#version 300 es
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
)";

// The minimap: flat colours from above, the cut through walls drawn dark, markers in their own
// colour. Faces are not culled: where the camera's near plane slices a wall, its inside shows.
// Its look is a table lookup by surface, not a branch, so a whole buffer of mixed surfaces draws
// in one call: the surface comes with each vertex, or from the view for parts that take its own.
const char* const kMapVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in int aSurface;
layout(location = 5) in float aGlow;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uTint;
uniform float uEmissive;
uniform int uSurface;
out vec3 vNormal;
out vec4 vColor;
out float vGlow;
flat out int vSurface;
void main() {
    vNormal = uNormalMatrix * aNormal;
    vColor = aColor * uTint;
    vGlow = aGlow * uEmissive;
    vSurface = aSurface < 0 ? uSurface : aSurface;
    gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
)";

// kSurfaces must match the number of surfaces, or the clamp would give the last ones a wrong
// colour; nothing checks it here. A face looking up is lit by 0.45 + 0.9 = 1.35, an upright one by
// 0.45, so floors stand out from walls. Glow moves the colour towards the vertex colour, and
// opacity is at least 0.5 so glass can still be seen. Once a shader writes gl_FragDepth it must do
// so on every path, hence the plain depth for uncut pixels; a cut at 0.5 moves to 0.49975.
const char* const kMapFragment = R"(#version 300 es
precision highp float;
precision highp int;
in vec3 vNormal;
in vec4 vColor;
in float vGlow;
flat in int vSurface;
const int kSurfaces = 20;
uniform vec4 uSurfaceColor[kSurfaces];  // colour and opacity
out vec4 fragColor;
vec3 encodeSrgb(vec3 c) {
    vec3 low = c * 12.92;
    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
    return mix(low, high, step(vec3(0.0031308), c));
}
void main() {
    vec4 base = uSurfaceColor[clamp(vSurface, 0, kSurfaces - 1)];
    vec3 n = normalize(vNormal);
    vec3 albedo = base.rgb * vColor.rgb;
    vec3 color = albedo * (0.45 + 0.9 * max(n.y, 0.0));
    color = mix(color, vColor.rgb, clamp(vGlow, 0.0, 1.0));
    // Inside a solid, a wall cut by the near plane shows dark, a hair in front of what it cuts.
    bool cut = !gl_FrontFacing;
    fragColor = cut ? vec4(encodeSrgb(vec3(0.01, 0.009, 0.008)), 1.0)
                    : vec4(encodeSrgb(clamp(color, 0.0, 1.0)), max(base.a, 0.5));
    gl_FragDepth = cut ? gl_FragCoord.z * 0.9995 : gl_FragCoord.z;
}
)";

// The interface: coloured rounded rectangles with borders, discs and rings, pictures, glyphs from
// the font atlas, all in one batch per texture.
const char* const kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;  // pixels, top-left origin
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;     // kind, corner radius, border width, fill amount
layout(location = 4) in vec4 aLocal;     // position inside the rectangle from its centre, half size
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vShape;
out vec4 vLocal;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vLocal = aLocal;
    vec2 clip = aPosition / uScreen * 2.0 - 1.0;
    gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);
}
)";

const char* const kUiFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vShape;
in vec4 vLocal;
uniform sampler2D uTexture;
out vec4 fragColor;

// One formula for every kind of quad (see UiPainter): a rounded box, which a disc, a ring and a
// plain rectangle are all cases of, cut by a sweep, coloured by a texel. A branch per kind would
// have the software rasteriser run every kind's code for every pixel.
void main() {
    vec2 p = vLocal.xy;
    vec2 halfSize = vLocal.zw;
    float radius = min(vShape.y, min(halfSize.x, halfSize.y));
    vec2 q = abs(p) - halfSize + radius;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float inside = clamp(0.5 - d, 0.0, 1.0);
    // A ring keeps only a band inside its edge.
    float hollow = vShape.z < 0.0 ? -vShape.z : 1e4;
    inside *= clamp(0.5 + d + hollow, 0.0, 1.0);
    // The border is drawn lighter over the fill.
    float border = max(vShape.z, 0.0);
    float rim = clamp(0.5 - abs(d + border * 0.5) + border * 0.5, 0.0, 1.0) * step(0.001, border);
    vec4 color = vColor;
    color.rgb = mix(color.rgb, min(color.rgb * 1.8 + 0.12, vec3(1.0)), rim);
    // The sweep of a radial fill, clockwise from twelve o'clock, as a pseudo-angle 0..4 that grows
    // with the true angle.
    float r = p.x / max(abs(p.x) + abs(p.y), 1e-4);
    float turn = p.y <= 0.0 ? (p.x >= 0.0 ? r : 4.0 + r) : 2.0 - r;
    inside *= step(turn, vShape.w);
    vec4 texel = texture(uTexture, vUv);
    texel = vShape.x > 1.5 ? vec4(1.0, 1.0, 1.0, texel.r) : (vShape.x > 0.5 ? texel : vec4(1.0));
    color *= texel;
    color.a *= inside;
    fragColor = color;
}
)";

// The interface's layer over the window, tile by tile; its colour is already multiplied by its
// coverage.
const char* const kUiCompositeVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;  // pixels, GL's rows (bottom-left origin)
uniform vec2 uScreen;
void main() {
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// texelFetch takes the texel with the window pixel's own coordinates, unfiltered, so the layer
// must have the window's size and origin; a fetch outside it is undefined. The centre of the first
// pixel, 0.5, truncates to texel 0. Blending must not multiply the colour by alpha again, or soft
// edges would darken.
const char* const kUiCompositeFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uLayer;
out vec4 fragColor;
void main() {
    fragColor = texelFetch(uLayer, ivec2(gl_FragCoord.xy), 0);
}
)";

}  // namespace hm::shaders
