#include "platform/nav/NavLedges.h"

#include <algorithm>
#include <cstdlib>

#include "Recast.h"

namespace hm {

namespace {

constexpr int kOpenTop = 0xffff;

// Top of the free space above a span: the bottom of the next one up, or open sky.
int gapTop(const rcSpan* s) {
    return s->next ? int(s->next->smin) : kOpenTop;
}

}  // namespace

void filterLedgeSpans(int walkableHeight, int walkableClimb, rcHeightfield& solid) {
    const int w = solid.width;
    const int h = solid.height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Per side, the first neighbour span whose free space can still reach above this
            // column's current span by more than an agent's height. Spans of a column are sorted
            // and apart, so as the span here rises, that first one only moves up.
            const rcSpan* from[4];
            bool inside[4];
            for (int dir = 0; dir < 4; ++dir) {
                const int nx = x + rcGetDirOffsetX(dir), ny = y + rcGetDirOffsetY(dir);
                inside[dir] = nx >= 0 && ny >= 0 && nx < w && ny < h;
                from[dir] = inside[dir] ? solid.spans[nx + ny * w] : nullptr;
            }
            for (rcSpan* s = solid.spans[x + y * w]; s; s = s->next) {
                if (s->area == RC_NULL_AREA) continue;
                const int bot = int(s->smax);
                const int top = gapTop(s);
                int lowest = kOpenTop;  // deepest drop to a neighbour the agent fits beside
                int reachMin = bot, reachMax = bot;  // neighbour floors within a climb
                for (int dir = 0; dir < 4; ++dir) {
                    if (!inside[dir]) {
                        lowest = std::min(lowest, -walkableClimb - bot);
                        continue;
                    }
                    const int nx = x + rcGetDirOffsetX(dir), ny = y + rcGetDirOffsetY(dir);
                    const rcSpan* head = solid.spans[nx + ny * w];
                    // The space below the neighbour's lowest span counts as a floor a climb down.
                    const int belowTop = head ? int(head->smin) : kOpenTop;
                    if (std::min(top, belowTop) - std::max(bot, -walkableClimb) > walkableHeight)
                        lowest = std::min(lowest, -walkableClimb - bot);
                    // A neighbour whose free space ends within an agent's height above this floor
                    // cannot pass the test below, nor can any under it.
                    while (from[dir] && gapTop(from[dir]) - bot <= walkableHeight) from[dir] = from[dir]->next;
                    for (const rcSpan* n = from[dir]; n; n = n->next) {
                        const int nbot = int(n->smax);
                        // This and every higher neighbour floor leave no room under this ceiling.
                        if (top - nbot <= walkableHeight) break;
                        if (std::min(top, gapTop(n)) - std::max(bot, nbot) > walkableHeight) {
                            lowest = std::min(lowest, nbot - bot);
                            if (std::abs(nbot - bot) <= walkableClimb) {
                                reachMin = std::min(reachMin, nbot);
                                reachMax = std::max(reachMax, nbot);
                            }
                        }
                    }
                }
                if (lowest < -walkableClimb || reachMax - reachMin > walkableClimb) s->area = RC_NULL_AREA;
            }
        }
    }
}

}  // namespace hm
