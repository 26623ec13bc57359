#include <algorithm>
#include <cstdio>

#include "platform/desktop/GlRenderer.h"

namespace hm {

void GlRenderer::drawOverlay() {
    char lines[4][112];
    std::snprintf(lines[0], sizeof lines[0], "frame %.2f ms (%.0f fps)", stats_.frameMs,
                  stats_.frameMs > 0 ? 1000.0 / stats_.frameMs : 0.0);
    std::snprintf(lines[1], sizeof lines[1], "physics %.2f ms  logic %.2f ms  render %.2f ms",
                  stats_.physicsMs, stats_.logicMs, stats_.renderMs);
    std::snprintf(lines[2], sizeof lines[2], "draw calls %d  triangles %d (hidden %d)", stats_.drawCalls,
                  stats_.triangles, stats_.hiddenTriangles);
    std::snprintf(lines[3], sizeof lines[3], "static blocks %d  moving %d  culled %d  hidden %d  lights %d",
                  stats_.staticBatches, stats_.dynamicDrawn, stats_.culled, stats_.occluded, stats_.lights);
    // Small enough to stay clear of the stamina bar at the bottom centre.
    const int size = std::max(12, height_ / 56);
    const float lineHeight = font_.lineHeight(size);
    float width = 0;
    for (const char* line : lines) width = std::max(width, font_.measure(line, size));
    // Bottom left, where a desktop interface has nothing (the touch stick is not drawn): the pause,
    // help and tasks buttons sit at the top left and the minimap at the top right.
    const float height = lineHeight * 4 + 12, top = float(height_) - 8 - height;
    painter_.panel({8, top, width + 16, height}, Vec4(0, 0, 0, 0.6f), 6);
    for (int i = 0; i < 4; ++i)
        painter_.text(font_, lines[i], {16, top + 6 + font_.ascender(size) + lineHeight * float(i)}, size,
                      Vec4(0.85f, 1.0f, 0.8f, 1));
}

}  // namespace hm
