#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/GlRendererParts.h"
#include "platform/desktop/GlShaders.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshView.h"

namespace hm {

using namespace gldetail;

namespace {

// Indices of hidden triangles a merged depth draw may take along: more than a colour draw, since
// its triangles cost less.
constexpr GLsizei kDepthMergeGap = 1200;

}  // namespace

bool GlRenderer::linkProgram(Program& program, const char* vertex, const std::string& fragment,
                             std::string& error) {
    if (!program.program.build(vertex, fragment.c_str(), error)) {
        program.state = -1;
        return false;
    }
    const GLuint p = program.program.id();
    auto u = [p](const char* name) { return glGetUniformLocation(p, name); };
    program.slots = {u("uViewProjection"), u("uModel"),        u("uNormalMatrix"),
                     u("uTint"),           u("uEmissive"),     u("uCameraPosition"),
                     u("uAmbient"),        u("uFogColor"),     u("uFogDensity"),
                     u("uLightPosition"),  u("uLightColor"),   u("uLightDirection"),
                     u("uExposure"),       u("uVignette"),     u("uGrain"),
                     u("uTime"),           u("uViewport"),     u("uNoise"),
                     u("uSurface"),        u("uSurfaceColor"), u("uLook")};
    program.program.use();
    glUniform1i(program.slots.noise, 1);
    if (program.slots.surfaceColor >= 0) {
        // The surface table never changes: it goes up once.
        std::vector<Vec4> colors;
        for (int i = 0; i < surfaceCount(); ++i)
            colors.emplace_back(surfaceLook(i).baseColor, surfaceLook(i).opacity);
        glUniform4fv(program.slots.surfaceColor, GLsizei(colors.size()), &colors[0].x);
    }
    program.state = 1;
    program.viewStamp = 0;
    program.identityModel = false;
    program.lookSurface = -1;
    current_ = nullptr;
    return true;
}

GlRenderer::Program& GlRenderer::sceneProgram(int surface, bool twoSpots) {
    surface = shaders::programSurface(surface);
    if (twoSpotPrograms_.size() != surfacePrograms_.size())
        twoSpotPrograms_ = std::vector<Program>(surfacePrograms_.size());
    // The cone of a second spot costs every pixel, and the player's torch is most scenes' only
    // spot, so programs take a second cone only where a scene has two spots. A scene with two
    // builds those programs alone: they draw the other lights the same, to the bit.
    Program& two = twoSpotPrograms_[size_t(surface)];
    Program& one = surfacePrograms_[size_t(surface)];
    const bool useTwo = twoSpots || (one.state == 0 && two.state == 1);
    Program& program = useTwo ? two : one;
    if (program.state == 0) {
        // A surface the scene did not show when it was loaded (or a second spot it did not
        // have): built now, mid-frame.
        ++building_.programsBuilt;
        buildSurfaceProgram(surface, useTwo);
        glReleaseShaderCompiler();
    }
    // Plaster's was built when the renderer started.
    return program.state == 1 ? program : surfacePrograms_[0];
}

void GlRenderer::buildSurfaceProgram(int surface, bool twoSpots) {
    std::string error;
    Program& program = (twoSpots ? twoSpotPrograms_ : surfacePrograms_)[size_t(surface)];
    if (!linkProgram(program, shaders::kSceneVertex,
                     shaders::sceneFragmentSource(surface, kLightsPerDraw, twoSpots ? 2 : 1), error))
        logLine("render: the " + surfaceNames()[size_t(surface)] +
                " program failed, drawn as plaster: " + error);
}

void GlRenderer::buildScenePrograms(const Scene& scene) {
    // Every surface the scene's meshes show, built while it loads rather than when each first
    // comes into view; then the driver may drop its compiler's tables (megabytes) until a
    // surface turns up that was not there at the start.
    std::vector<bool> used(surfacePrograms_.size(), false);
    // Spots switched off or inactive count too, so switching one on compiles nothing.
    int spots = 0;
    scene.forEachObject([&](Object& o) {
        for (const auto& c : o.components())
            if (auto* light = dynamic_cast<Light*>(c.get())) spots += light->isSpot() ? 1 : 0;
    });
    const bool twoSpots = spots >= 2;
    if (twoSpotPrograms_.size() != surfacePrograms_.size())
        twoSpotPrograms_ = std::vector<Program>(surfacePrograms_.size());
    // The kind this scene does not take goes (a program is a megabyte or two of the driver's),
    // but for plaster's, the one to fall back on.
    std::vector<Program>& unused = twoSpots ? surfacePrograms_ : twoSpotPrograms_;
    for (size_t surface = twoSpots ? 1 : 0; surface < unused.size(); ++surface) {
        if (unused[surface].state == 0) continue;
        unused[surface].program.release();
        unused[surface].state = 0;
        current_ = nullptr;
    }
    scene.forEachObject(
        [&](Object& o) {
            for (const auto& c : o.components()) {
                auto* view = dynamic_cast<MeshView*>(c.get());
                if (!view) continue;
                const auto& mesh = view->mesh();
                if (!mesh) continue;
                for (const Vertex& v : mesh->vertices) {
                    const int surface = v.surface < 0 ? view->surface() : v.surface;
                    used[size_t(shaders::programSurface(surface))] = true;
                }
            }
        },
        false);
    bool built = false;
    for (size_t surface = 0; surface < used.size(); ++surface) {
        if (!used[surface] || (twoSpots ? twoSpotPrograms_ : surfacePrograms_)[surface].state != 0) continue;
        buildSurfaceProgram(int(surface), twoSpots);
        built = true;
    }
    if (built) glReleaseShaderCompiler();
}

void GlRenderer::draw(const Draw& d, bool mapMode) {
    // Spots come first in a draw's lights.
    const bool twoSpots = d.lights.count >= 2 && frameLights_[d.lights.index[1]].spot;
    Program& program = depthOnly_ ? depth_ : mapMode ? map_ : sceneProgram(d.surface, twoSpots);
    const Slots& at = program.slots;
    if (&program != current_) {
        program.program.use();
        current_ = &program;
    }
    if (program.viewStamp != viewStamp_) {
        // What stays the same for the whole view, set once in each program the view uses.
        program.viewStamp = viewStamp_;
        program.identityModel = false;
        program.lightKey = ~0u;
        glUniformMatrix4fv(at.viewProjection, 1, GL_FALSE, &viewProjection_[0][0]);
        glUniform3fv(at.cameraPosition, 1, &eye_.x);
        glUniform3fv(at.ambient, 1, &settings_.ambient.x);
        glUniform3fv(at.fogColor, 1, &settings_.fogColor.x);
        glUniform1f(at.fogDensity, settings_.fogDensity);
        glUniform1f(at.exposure, settings_.exposure);
        glUniform1f(at.vignette, settings_.vignette);
        glUniform1f(at.grain, settings_.grain);
        glUniform1f(at.time, float(std::fmod(time_, 1000.0)));
        glUniform4fv(at.viewport, 1, &viewport_.x);
    }
    if (d.placement < 0) {
        if (!program.identityModel) {
            // Static geometry is in world space and carries its look in its vertices, glow included.
            const Mat4 identity(1);
            const glm::mat3 identity3(1);
            glUniformMatrix4fv(at.model, 1, GL_FALSE, &identity[0][0]);
            glUniformMatrix3fv(at.normalMatrix, 1, GL_FALSE, &identity3[0][0]);
            glUniform4f(at.tint, 1, 1, 1, 1);
            glUniform1f(at.emissive, 1);
            program.identityModel = true;
        }
    } else {
        const Placement& p = placements_[size_t(d.placement)];
        glUniformMatrix4fv(at.model, 1, GL_FALSE, &p.model[0][0]);
        glUniformMatrix3fv(at.normalMatrix, 1, GL_FALSE, &p.normalMatrix[0][0]);
        glUniform4fv(at.tint, 1, &p.tint.x);
        glUniform1f(at.emissive, p.emissive);
        glUniform1i(at.surface, p.surface);
        program.identityModel = false;
    }
    if (at.look >= 0 && program.lookSurface != d.surface) {
        // Draws are sorted by surface within a program, so this changes once per surface.
        program.lookSurface = d.surface;
        const auto look = shaders::lookConstants(d.surface);
        glUniform4fv(at.look, GLsizei(look.size()), &look[0].x);
    }
    if (!mapMode && !depthOnly_) {
        const uint32_t key = d.lights.key();
        if (key != program.lightKey) {
            program.lightKey = key;
            // Fewer lights than the program takes: black ones for the rest. (A program for each
            // count would shade a little less but cost more to build and to keep than it saves.)
            Vec4 positions[kLightsPerDraw], colors[kLightsPerDraw], directions[kLightsPerDraw];
            for (int i = 0; i < kLightsPerDraw; ++i) {
                positions[i] = Vec4(0, -1e4f, 0, 1);  // out of its own reach
                colors[i] = Vec4(0);
                directions[i] = Vec4(0, 0, 1, 0);  // a wide cone: no edge to divide by
            }
            for (int i = 0; i < d.lights.count; ++i) {
                const FrameLight& f = frameLights_[d.lights.index[i]];
                positions[i] = Vec4(Vec3(f.position), 1.0f / f.position.w);
                colors[i] = f.color;
                directions[i] = f.direction;
            }
            glUniform4fv(at.lightPosition, kLightsPerDraw, &positions[0].x);
            glUniform4fv(at.lightColor, kLightsPerDraw, &colors[0].x);
            glUniform4fv(at.lightDirection, kLightsPerDraw, &directions[0].x);
        }
    }
    glBindVertexArray(d.vao);
    glDrawElements(GL_TRIANGLES, d.count, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(size_t(d.first) * sizeof(uint32_t)));
    ++building_.sceneDrawCalls;
    building_.triangles += d.count / 3;
    if (depthOnly_) building_.depthTriangles += d.count / 3;
}

void GlRenderer::drawDepthPass() {
    // The depth of the opaque triangles near the eye first, in few calls and no colour, so the
    // costly surface programs then shade little that is hidden.
    depthSorted_.clear();
    joinNeighbours(depthDraws_, depthSorted_, kDepthMergeGap, [](const Draw&, const Draw&) { return true; });
    // The moving meshes near the eye too, a call for each: a door is the biggest face there and
    // the colour pass, by program first, would shade the wall behind it before it. A mesh's
    // opaque parts follow each other in its buffer.
    const size_t firstMoving = depthSorted_.size();
    for (const Draw& d : opaque_)
        if (d.placement >= 0 && d.distance < kDepthPassReach)
            depthSorted_.push_back({d.vao, d.first, d.count, 0, d.placement, d.distance, {}});
    std::sort(depthSorted_.begin() + ptrdiff_t(firstMoving), depthSorted_.end(),
              [](const Draw& a, const Draw& b) {
                  return std::tie(a.placement, a.first) < std::tie(b.placement, b.first);
              });
    size_t kept = firstMoving;
    for (size_t i = firstMoving; i < depthSorted_.size(); ++i) {
        const Draw& d = depthSorted_[i];
        Draw* last = kept > firstMoving ? &depthSorted_[kept - 1] : nullptr;
        if (last && last->placement == d.placement && last->first + last->count == d.first)
            last->count += d.count;
        else
            depthSorted_[kept++] = d;
    }
    depthSorted_.resize(kept);
    if (depthSorted_.empty()) return;
    std::sort(depthSorted_.begin(), depthSorted_.end(),
              [](const Draw& a, const Draw& b) { return a.distance < b.distance; });
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    depthOnly_ = true;
    for (const Draw& d : depthSorted_) draw(d, false);
    depthOnly_ = false;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Let the rasteriser start on the depth while the colour pass is sent.
    glFlush();
}

GLuint gldetail::makeNoiseTexture() {
    constexpr int kCells = 32, kTexels = 8, kSize = kCells * kTexels;
    auto lattice = [](int x, int y, uint32_t seed) {
        uint32_t n =
            (uint32_t((x & (kCells * 8 - 1)) + (y & (kCells * 8 - 1)) * 2053) + seed * 7919u) * 1103515245u +
            12345u;
        n = (n << 13U) ^ n;
        n = n * (n * n * 15731U + 789221U) + 1376312589U;
        return float(n & 0x7fffffffU) / float(0x7fffffff);
    };
    // p in lattice cells; the lattice repeats every period cells.
    auto noise = [&](float px, float py, int period, uint32_t seed) {
        const float fx = std::floor(px), fy = std::floor(py);
        const int cx = int(fx), cy = int(fy);
        float tx = px - fx, ty = py - fy;
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        auto at = [&](int x, int y) {
            return lattice(((x % period) + period) % period, ((y % period) + period) % period, seed);
        };
        float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * tx;
        float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * tx;
        return top + (bottom - top) * ty;
    };
    auto fractal = [&](float px, float py, uint32_t seed) {
        return 0.5f * noise(px, py, kCells, seed) +
               0.25f * noise(px * 2 + 17, py * 2 + 17, kCells * 2, seed) +
               0.125f * noise(px * 4 + 5, py * 4 + 5, kCells * 4, seed) +
               0.0625f * noise(px * 8 + 9, py * 8 + 9, kCells * 8, seed) + 0.03f;
    };
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    std::vector<uint8_t> texels(size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float px = float(x) / kTexels, py = float(y) / kTexels;
            uint8_t* texel = &texels[(size_t(y) * kSize + size_t(x)) * 4];
            texel[0] = byte(noise(px, py, kCells, 0));
            texel[1] = byte(fractal(px, py, 0));
            texel[2] = byte(noise(px * 8, py * 8, kCells * 8, 2));
            texel[3] = byte(fractal(px, py, 1));
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace hm
