#include "platform/desktop/GlShaders.h"

namespace hm::shaders {

// The house: per-pixel light from a few lamps and the torch, ambient, fog, and each surface's
// detail drawn procedurally from its uv in metres. Lighting is linear; the picture is tone mapped
// and sRGB encoded here since the default framebuffer takes the values as they are.
const char* const kSceneVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in int aSurface;
layout(location = 5) in float aGlow;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uTint;
uniform float uEmissive;
uniform int uSurface;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vGlow;
flat out int vSurface;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    vColor = aColor * uTint;
    vGlow = aGlow * uEmissive;
    vSurface = aSurface < 0 ? uSurface : aSurface;
    gl_Position = uViewProjection * world;
}
)";

const char* const kSceneFragment = R"(#version 300 es
precision highp float;
precision highp int;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vGlow;
flat in int vSurface;

const int kMaxLights = 8;
const int kSurfaces = 20;
uniform vec3 uCameraPosition;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uLightCount;
uniform vec4 uLightPosition[kMaxLights];   // xyz, range
uniform vec4 uLightColor[kMaxLights];      // rgb times intensity, w: 1 for a spot
uniform vec4 uLightDirection[kMaxLights];  // xyz forward, w: cosine of half the cone
uniform vec4 uSurfaceColor[kSurfaces];     // rgb, opacity
uniform vec4 uSurfaceLook[kSurfaces];      // roughness, metallic, pattern scale
uniform float uExposure;
uniform float uVignette;
uniform float uGrain;
uniform float uTime;
uniform vec4 uViewport;  // x, y, width, height of the target in pixels
uniform int uPass;       // 0: opaque surfaces only, 1: transparent ones only
uniform sampler2D uNoise;
out vec4 fragColor;

const int PLASTER = 0, WALLPAPER = 1, WOOD = 2, WOOD_FLOOR = 3, METAL = 4, GLASS = 5, FABRIC = 6,
          PAPER = 7, CERAMIC = 8, SKIN = 9, VOID = 10, FOOD = 11, ICING = 12, CARPET = 13, TILE = 14,
          BRICK = 15, STONE = 16, BULB = 17, LEATHER = 18, BRASS = 19;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}
// Smooth value noise from a tiling texture (32 cells across, mipmapped, so fine detail fades to
// its average with distance instead of shimmering). p is in noise cells.
float noise(vec2 p) { return texture(uNoise, p * (1.0 / 32.0)).r; }
float fbm(vec2 p) {
    // Four octaves written out: loops here make the software rasteriser's compiler crawl.
    return 0.5 * noise(p) + 0.25 * noise(p * 2.03 + 17.1) + 0.125 * noise(p * 4.09 + 5.3) +
           0.0625 * noise(p * 8.17 + 9.7) + 0.03;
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
Look surfaceLook(int s, vec2 uv, float wall, float footprint) {
    vec4 base = uSurfaceColor[s];
    vec4 params = uSurfaceLook[s];
    float scale = max(params.z, 0.001);
    Look l = Look(base.rgb * vColor.rgb, params.x, params.y, 0.0, 0.0, base.a);
    if (s == PLASTER) {
        float n = fbm(uv * 3.0);
        float stain = smoothstep(0.5, 0.75, fbm(uv * 0.6 + 3.7));
        float drip = smoothstep(0.55, 0.9, noise(vec2(uv.x * 9.0, uv.y * 0.7))) * smoothstep(0.7, 0.35, fbm(uv * 1.1)) * wall;
        l.albedo *= 0.8 + 0.35 * n;
        l.albedo = mix(l.albedo, l.albedo * vec3(0.55, 0.45, 0.3), clamp(stain * 0.8 + drip * 0.5, 0.0, 1.0));
        l.height = n + noise(uv * 40.0) * 0.15;
        l.bump = 0.6;
    } else if (s == WALLPAPER) {
        float period = scale * 2.0;
        vec2 cellCount = vec2(uv.x / period, uv.y / (period * 1.4));
        float row = floor(cellCount.y);
        cellCount.x += 0.5 * mod(row, 2.0);
        vec2 local = fract(cellCount) * 2.0 - 1.0;
        vec2 q = vec2(abs(local.x), local.y);
        float angle = atan(q.y - 0.15, q.x);
        float petal = abs(length(q - vec2(0.0, 0.15)) - 0.34 - 0.1 * cos(6.0 * angle));
        float motif = smoothstep(0.07, 0.0, petal) + smoothstep(0.16, 0.05, length(q - vec2(0.0, -0.55)));
        motif += smoothstep(0.05, 0.0, abs(q.x - 0.55 + 0.3 * q.y * q.y)) * step(abs(q.y), 0.6) * 0.6;
        float stripe = smoothstep(0.02, 0.0, abs(fract(uv.x / period) - 0.5) * period - 0.004) *
                       (1.0 - smoothstep(0.004, 0.02, footprint));
        vec3 ground = l.albedo;
        vec3 ink = l.albedo * vec3(1.7, 1.5, 1.05);
        l.albedo = mix(ground, ink, clamp(motif, 0.0, 1.0) * 0.6);
        l.albedo = mix(l.albedo, ground * 0.5, stripe * 0.7);
        // Years of damp: grime, stains from above, and paper peeled back to the plaster.
        float grime = fbm(uv * 1.7 + 9.0);
        l.albedo *= 0.7 + 0.5 * grime;
        float streak = smoothstep(0.6, 0.95, noise(vec2(uv.x * 6.0, uv.y * 0.4 + 2.0))) * wall;
        l.albedo *= 1.0 - streak * 0.35;
        float peel = smoothstep(0.7, 0.73, fbm(uv * 1.2 + 31.0));
        vec3 underneath = uSurfaceColor[PLASTER].rgb * vec3(0.75, 0.68, 0.52) * (0.7 + 0.4 * noise(uv * 20.0));
        l.albedo = mix(l.albedo, underneath, peel);
        l.height = motif * 0.2 + peel * 0.8 + grime * 0.2;
        l.bump = 0.35;
        l.roughness = mix(l.roughness, 0.55, clamp(motif, 0.0, 1.0) * (1.0 - peel));
    } else if (s == WOOD) {
        float wave = fbm(uv * vec2(1.5, 24.0)) * 5.0;
        float grain = 0.5 + 0.5 * sin(uv.y * 90.0 + wave * 3.0) * (1.0 - smoothstep(0.01, 0.03, footprint));
        float fine = noise(vec2(uv.x * 4.0, uv.y * 300.0));
        l.albedo *= 0.65 + 0.35 * grain + 0.2 * fine;
        l.albedo *= 0.85 + 0.3 * fbm(uv * 2.0);
        l.height = grain * 0.3 + fine * 0.2;
        l.bump = 0.25;
    } else if (s == WOOD_FLOOR) {
        float width = scale;
        float row = floor(uv.y / width);
        float along = uv.x + hash12(vec2(row, 3.1)) * 7.0;
        float plankLength = 1.1 + 0.9 * hash12(vec2(row, 8.3));
        float segment = floor(along / plankLength);
        vec2 cell = vec2(fract(along / plankLength), fract(uv.y / width));
        float joint = smoothstep(0.0, 0.0035, edgeDistance(cell, vec2(plankLength, width)));
        float id = hash12(vec2(row, segment));
        float wave = fbm(vec2(along * 1.5, uv.y * 26.0) + id * 13.0) * 5.0;
        float grain = 0.5 + 0.5 * sin(uv.y * 140.0 + wave * 2.5 + id * 6.0) * (1.0 - smoothstep(0.008, 0.025, footprint));
        l.albedo *= (0.6 + 0.6 * id) * (0.7 + 0.3 * grain) * (0.75 + 0.4 * noise(vec2(along * 0.8, uv.y * 2.0) + id));
        // Dust gathers in the joints; the varnish has worn dull in patches.
        l.albedo = mix(l.albedo * 0.15, l.albedo, joint);
        float wear = fbm(uv * 0.8 + 5.0);
        l.roughness = mix(0.95, mix(0.35, 0.8, wear), joint);
        l.height = joint * 0.7 + grain * 0.08;
        l.bump = 0.5;
    } else if (s == METAL || s == BRASS) {
        float brushed = noise(vec2(uv.x * 500.0, uv.y * 5.0));
        l.albedo *= 0.8 + 0.3 * brushed;
        float rust = smoothstep(0.55, 0.7, fbm(uv * 9.0 + 2.0));
        vec3 rot = s == BRASS ? vec3(0.05, 0.09, 0.06) : vec3(0.2, 0.07, 0.02);
        l.albedo = mix(l.albedo, rot, rust);
        l.metallic = mix(l.metallic, 0.1, rust);
        l.roughness = mix(l.roughness, 0.95, rust);
        l.height = brushed * 0.1 + rust * 0.5;
        l.bump = 0.3;
    } else if (s == GLASS) {
        float smudge = fbm(uv * 5.0);
        l.alpha = clamp(base.a + smudge * 0.12, 0.0, 1.0);
        l.roughness = 0.05 + smudge * 0.2;
    } else if (s == FABRIC) {
        vec2 w = uv / scale;
        float weave = sin(w.x * 6.2832) * sin(w.y * 6.2832) * (1.0 - smoothstep(scale * 0.3, scale, footprint));
        float stain = smoothstep(0.55, 0.8, fbm(uv * 2.5 + 11.0));
        l.albedo *= 0.85 + 0.12 * weave + 0.2 * fbm(uv * 6.0);
        l.albedo = mix(l.albedo, l.albedo * vec3(0.6, 0.5, 0.3), stain * 0.7);
        l.height = weave * 0.3;
        l.bump = 0.3;
    } else if (s == PAPER) {
        l.albedo *= 0.9 + 0.1 * noise(uv * 400.0);
        l.albedo *= 1.0 - 0.25 * fbm(uv * 8.0);
    } else if (s == CERAMIC) {
        float crackle = smoothstep(0.025, 0.0, abs(noise(uv * 35.0) - 0.5));
        l.albedo *= (1.0 - crackle * 0.35) * (0.9 + 0.15 * fbm(uv * 4.0));
        l.height = crackle * 0.3;
        l.bump = 0.2;
    } else if (s == SKIN) {
        float mottle = fbm(uv * 14.0);
        float vein = smoothstep(0.03, 0.0, abs(fbm(uv * 9.0 + 4.0) - 0.5));
        float bruise = smoothstep(0.55, 0.75, fbm(uv * 3.0 + 7.0));
        l.albedo *= 0.7 + 0.45 * mottle;
        l.albedo = mix(l.albedo, vec3(0.1, 0.11, 0.13), vein * 0.5);
        l.albedo = mix(l.albedo, l.albedo * vec3(0.45, 0.4, 0.42), bruise);
        // Grime settles low and in the creases.
        l.albedo *= 0.75 + 0.25 * smoothstep(0.2, 0.7, fbm(uv * 5.0 + 13.0));
        l.height = mottle * 0.6 + vein * 0.2;
        l.bump = 0.5;
    } else if (s == VOID) {
        l.albedo = vec3(0.0);
        l.roughness = 1.0;
    } else if (s == FOOD) {
        float crumb = fbm(uv * 70.0);
        l.albedo *= 0.8 + 0.4 * crumb;
        l.height = crumb * 0.4;
        l.bump = 0.3;
    } else if (s == ICING) {
        l.albedo *= 0.92 + 0.1 * noise(uv * 80.0);
        l.height = noise(uv * 30.0) * 0.1;
        l.bump = 0.15;
    } else if (s == CARPET) {
        vec2 c = fract(uv / scale) - 0.5;
        float diamond = abs(c.x) + abs(c.y);
        float motif = smoothstep(0.05, 0.0, abs(diamond - 0.3)) + smoothstep(0.08, 0.0, diamond);
        float pile = noise(uv * 500.0);
        l.albedo = mix(l.albedo, l.albedo * vec3(2.2, 1.8, 1.0), motif * 0.6);
        l.albedo *= (0.75 + 0.3 * pile) * (0.6 + 0.6 * fbm(uv * 1.5));
        l.height = pile * 0.3;
        l.bump = 0.3;
    } else if (s == TILE) {
        vec2 cell = fract(uv / scale);
        vec2 id = floor(uv / scale);
        float grout = smoothstep(0.0, 0.003, edgeDistance(cell, vec2(scale)));
        l.albedo *= 0.85 + 0.2 * hash12(id);
        l.albedo = mix(vec3(0.06, 0.055, 0.05), l.albedo, grout);
        l.albedo *= 0.8 + 0.3 * fbm(uv * 3.0);
        l.roughness = mix(0.9, l.roughness, grout);
        l.height = grout;
        l.bump = 0.6;
    } else if (s == BRICK) {
        vec2 size = vec2(scale, scale * 0.34);
        float row = floor(uv.y / size.y);
        vec2 cell = vec2(fract(uv.x / size.x + 0.5 * mod(row, 2.0)), fract(uv.y / size.y));
        vec2 id = vec2(floor(uv.x / size.x + 0.5 * mod(row, 2.0)), row);
        float mortar = smoothstep(0.0, 0.006, edgeDistance(cell, size));
        l.albedo *= (0.7 + 0.5 * hash12(id)) * (0.8 + 0.3 * fbm(uv * 9.0));
        l.albedo = mix(vec3(0.12, 0.11, 0.1), l.albedo, mortar);
        l.height = mortar + fbm(uv * 20.0) * 0.2;
        l.bump = 0.7;
    } else if (s == STONE) {
        float n = fbm(uv * 2.5);
        float crack = smoothstep(0.02, 0.0, abs(fbm(uv * 5.0 + 1.3) - 0.5));
        l.albedo *= (0.6 + 0.7 * n) * (1.0 - crack * 0.6);
        l.height = n + fbm(uv * 15.0) * 0.3 - crack;
        l.bump = 0.8;
    } else if (s == BULB) {
        l.albedo = base.rgb;
    } else if (s == LEATHER) {
        float pores = noise(uv * 250.0);
        float crack = smoothstep(0.03, 0.0, abs(noise(uv * 40.0) - 0.5));
        l.albedo *= (0.8 + 0.3 * pores) * (1.0 - crack * 0.5) * (0.8 + 0.35 * fbm(uv * 5.0));
        l.roughness = mix(l.roughness, 0.9, crack);
        l.height = pores * 0.2 - crack * 0.3;
        l.bump = 0.3;
    }
    return l;
}

// Tilts a normal by the screen-space slope of a height (no tangents needed).
vec3 bumpNormal(vec3 n, vec3 position, float height, float strength) {
    vec3 dpdx = dFdx(position), dpdy = dFdy(position);
    float dhdx = dFdx(height), dhdy = dFdy(height);
    vec3 r1 = cross(dpdy, n), r2 = cross(n, dpdx);
    float det = dot(dpdx, r1);
    if (abs(det) < 1e-12) return n;
    vec3 gradient = sign(det) * (dhdx * r1 + dhdy * r2);
    return normalize(abs(det) * n - strength * 0.002 * gradient);
}

vec3 toneMap(vec3 x) {
    x *= uExposure;
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
vec3 encodeSrgb(vec3 c) {
    vec3 low = c * 12.92;
    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
    return mix(low, high, step(vec3(0.0031308), c));
}

void main() {
    int s = clamp(vSurface, 0, kSurfaces - 1);
    bool transparent = uSurfaceColor[s].a < 1.0;
    if ((uPass == 0) == transparent) discard;

    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float footprint = max(length(dFdx(vUv)), length(dFdy(vUv)));
    Look l = surfaceLook(s, vUv, 1.0 - abs(n.y), footprint);
    // Derivatives outside the branches above, so every pixel of a quad takes part.
    n = bumpNormal(n, vWorld, l.height, l.bump);

    vec3 glowColor = s == VOID ? vColor.rgb : l.albedo;
    vec3 emission = glowColor * vGlow * 4.0;

    vec3 toEye = uCameraPosition - vWorld;
    float viewDistance = length(toEye);
    vec3 v = toEye / max(viewDistance, 1e-4);
    vec3 specularColor = mix(vec3(0.04), l.albedo, l.metallic);
    float power = exp2(10.0 * (1.0 - l.roughness) + 1.0);
    float wrap = s == SKIN ? 0.35 : 0.0;

    vec3 diffuse = uAmbient * (0.7 + 0.3 * n.y);
    vec3 specular = vec3(0.0);
    for (int i = 0; i < kMaxLights; ++i) {
        if (i >= uLightCount) break;
        vec3 toLight = uLightPosition[i].xyz - vWorld;
        float d = length(toLight);
        float range = uLightPosition[i].w;
        if (d >= range) continue;
        vec3 dir = toLight / max(d, 1e-4);
        float window = clamp(1.0 - pow(d / range, 4.0), 0.0, 1.0);
        float attenuation = window * window / (0.3 * d * d + 1.0);
        if (uLightColor[i].w > 0.5) {
            float along = dot(-dir, uLightDirection[i].xyz);
            float outer = uLightDirection[i].w;
            // A torch's beam: soft at its edge, a warmer hot centre, a faint ring round it.
            float cone = smoothstep(outer, mix(outer, 1.0, 0.8), along);
            float core = smoothstep(mix(outer, 1.0, 0.7), 1.0, along);
            float ring = smoothstep(0.015, 0.0, abs(along - mix(outer, 1.0, 0.25)));
            attenuation *= cone * (0.6 + 0.4 * core) + ring * 0.05;
        }
        vec3 light = uLightColor[i].rgb * attenuation;
        float lambert = max((dot(n, dir) + wrap) / (1.0 + wrap), 0.0);
        diffuse += light * lambert;
        vec3 h = normalize(dir + v);
        specular += light * specularColor * pow(max(dot(n, h), 0.0), power) * (power + 8.0) / 25.0 * step(0.0, dot(n, dir));
    }
    vec3 color = l.albedo * diffuse * (1.0 - l.metallic * 0.8) + specular + emission;
    float alpha = l.alpha;
    if (transparent) {
        // Glass shows more of the room behind head-on, more reflection at grazing angles.
        float fresnel = pow(1.0 - max(dot(n, v), 0.0), 5.0);
        alpha = clamp(alpha + fresnel * 0.6 + length(specular) * 0.5, 0.0, 1.0);
    }
    float fog = 1.0 - exp(-(uFogDensity * viewDistance) * (uFogDensity * viewDistance));
    color = mix(color, uFogColor, fog);

    vec3 picture = encodeSrgb(toneMap(color));
    vec2 screen = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
    float edge = length((screen - 0.5) * vec2(uViewport.z / uViewport.w, 1.0) * 0.9);
    picture *= 1.0 - uVignette * smoothstep(0.3, 0.95, edge);
    picture += (hash12(gl_FragCoord.xy + fract(uTime * 7.31) * 113.0) - 0.5) * uGrain;
    fragColor = vec4(picture, alpha);
}
)";

// The minimap: flat colours from above, the cut through walls drawn dark, markers in their own
// colour. Faces are not culled: where the camera's near plane slices a wall, its inside shows.
const char* const kMapFragment = R"(#version 300 es
precision highp float;
precision highp int;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vGlow;
flat in int vSurface;
const int kSurfaces = 20;
uniform vec4 uSurfaceColor[kSurfaces];
uniform int uPass;
out vec4 fragColor;
vec3 encodeSrgb(vec3 c) {
    vec3 low = c * 12.92;
    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
    return mix(low, high, step(vec3(0.0031308), c));
}
void main() {
    int s = clamp(vSurface, 0, kSurfaces - 1);
    bool transparent = uSurfaceColor[s].a < 1.0;
    if ((uPass == 0) == transparent) discard;
    if (!gl_FrontFacing) {
        // Inside a solid: a wall cut by the near plane.
        fragColor = vec4(encodeSrgb(vec3(0.01, 0.009, 0.008)), 1.0);
        gl_FragDepth = gl_FragCoord.z * 0.9995;
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 albedo = uSurfaceColor[s].rgb * vColor.rgb;
    vec3 color = albedo * (0.45 + 0.9 * max(n.y, 0.0));
    color = mix(color, vColor.rgb, clamp(vGlow, 0.0, 1.0));
    fragColor = vec4(encodeSrgb(clamp(color, 0.0, 1.0)), max(uSurfaceColor[s].a, 0.5));
    gl_FragDepth = gl_FragCoord.z;
}
)";

// The interface: coloured rounded rectangles with borders, pictures, glyphs from the font atlas
// and procedural sprites, all in one batch per texture.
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

// Kinds: 0 panel, 1 picture, 2 glyph, 3 disc, 4 ring, 5 radial fill of a panel.
float roundedBox(vec2 p, vec2 halfSize, float radius) {
    vec2 q = abs(p) - halfSize + radius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}
void main() {
    int kind = int(vShape.x + 0.5);
    vec2 p = vLocal.xy;
    vec2 halfSize = vLocal.zw;
    float radius = min(vShape.y, min(halfSize.x, halfSize.y));
    float border = vShape.z;
    vec4 color = vColor;
    if (kind == 1) {
        color *= texture(uTexture, vUv);
    } else if (kind == 2) {
        color.a *= texture(uTexture, vUv).r;
    } else if (kind == 3 || kind == 4) {
        float r = min(halfSize.x, halfSize.y);
        float d = length(p) - r;
        float inside = clamp(0.5 - d, 0.0, 1.0);
        if (kind == 4) inside *= clamp(0.5 + d + max(border, 1.0), 0.0, 1.0);
        color.a *= inside;
    } else {
        float d = roundedBox(p, halfSize, radius);
        float inside = clamp(0.5 - d, 0.0, 1.0);
        if (border > 0.0) {
            // The border is drawn lighter over the fill.
            float rim = clamp(0.5 - abs(d + border * 0.5) + border * 0.5, 0.0, 1.0);
            color.rgb = mix(color.rgb, min(color.rgb * 1.8 + 0.12, vec3(1.0)), rim);
        }
        if (kind == 5) {
            // Clockwise sweep from twelve o'clock.
            float angle = atan(p.x, -p.y);
            float turn = fract(angle / 6.2831853 + 1.0);
            inside *= step(turn, vShape.w);
        }
        color.a *= inside;
    }
    if (color.a <= 0.002) discard;
    fragColor = color;
}
)";

}  // namespace hm::shaders
