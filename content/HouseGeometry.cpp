#include <algorithm>
#include <cmath>
#include <map>

#include "content/HousePlan.h"
#include "content/HousePlanMath.h"

namespace hm {

using namespace house_math;

namespace {

constexpr float kStairClearance = 0.6f;  // free floor wanted before and after a flight, metres
// The stairwell is cut this much wider than the flight on each side: a person climbing along one
// side of the steps, not up their middle, must not catch their head on the floor's edge or the
// railing above.
constexpr float kWellMargin = 0.15f;
// How far the pieces closing the hollow between storeys reach from a well's or an opening's edge
// (bands along a wall by steps of it too): the eye in the well sees no further in.
constexpr float kRimWidth = 0.25f;

bool insidePolygon(const std::vector<Vec2>& polygon, Vec2 p) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec2& a = polygon[i];
        const Vec2& b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y)) {
            float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

bool insideRect(const RectPlan& r, Vec2 p) {
    return p.x > r.min.x && p.x < r.max.x && p.y > r.min.y && p.y < r.max.y;
}

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float length2 = glm::dot(ab, ab);
    float t = length2 > 0 ? std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

// A straight stretch of wall after shared room edges were merged, with the gaps cut into it.
struct Run {
    Vec2 a{0}, b{0};
    float thickness = 0;
    int line = 0;
    struct Cut {
        float from, to;  // along the run, from a
        const GapPlan* gap;
    };
    std::vector<Cut> cuts;
};

struct Segment {
    Vec2 a, b;
    float thickness;
    int line;
    int wall;  // index of the free wall it belongs to, -1 for room edges
};

std::vector<Run> mergeRuns(const std::vector<Segment>& segments) {
    struct Interval {
        float lo, hi, thickness;
        int line;
    };
    struct Line {
        float fixed;
        std::vector<Interval> parts;
    };
    // Edges on one line along X (z fixed) or along Z (x fixed) become one run where they overlap,
    // so the wall two rooms share is made once.
    std::map<std::pair<int, long long>, Line> lines;
    std::vector<Run> runs;
    for (auto& s : segments) {
        bool alongX = std::abs(s.a.y - s.b.y) < kSame;
        bool alongZ = std::abs(s.a.x - s.b.x) < kSame;
        if (!alongX && !alongZ) {
            runs.push_back({s.a, s.b, s.thickness, s.line, {}});
            continue;
        }
        float fixed = alongX ? s.a.y : s.a.x;
        float lo = alongX ? std::min(s.a.x, s.b.x) : std::min(s.a.y, s.b.y);
        float hi = alongX ? std::max(s.a.x, s.b.x) : std::max(s.a.y, s.b.y);
        auto& line = lines[{alongX ? 0 : 1, std::llround(double(fixed) * 1000.0)}];
        if (line.parts.empty()) line.fixed = fixed;
        line.parts.push_back({lo, hi, s.thickness, s.line});
    }
    // Plain references, not a structured binding: the lambda below captures the line.
    for (auto& entry : lines) {
        Line& line = entry.second;
        bool alongX = entry.first.first == 0;
        std::sort(line.parts.begin(), line.parts.end(), [](auto& x, auto& y) { return x.lo < y.lo; });
        Interval current = line.parts.front();
        auto emit = [&,
                     &line = line](const Interval& i) {  // a structured binding is not captured by clang 14
            Vec2 a = alongX ? Vec2(i.lo, line.fixed) : Vec2(line.fixed, i.lo);
            Vec2 b = alongX ? Vec2(i.hi, line.fixed) : Vec2(line.fixed, i.hi);
            runs.push_back({a, b, i.thickness, i.line, {}});
        };
        for (size_t i = 1; i < line.parts.size(); ++i) {
            const Interval& next = line.parts[i];
            if (next.lo <= current.hi + kSame) {
                current.hi = std::max(current.hi, next.hi);
                current.thickness = std::max(current.thickness, next.thickness);
            } else {
                emit(current);
                current = next;
            }
        }
        emit(current);
    }
    return runs;
}

// Cells of the grid made by every corner's x and z, filled where a room is and no hole is (and,
// given `within`, one of those rooms too), merged into as few rectangles as a row-then-column
// sweep gives.
std::vector<RectPlan> fillRects(const std::vector<RoomPlan>& rooms, const std::vector<RectPlan>& holes,
                                const std::vector<RoomPlan>* within = nullptr) {
    std::vector<float> xs, zs;
    for (auto& room : rooms)
        for (auto& p : room.outline) xs.push_back(p.x), zs.push_back(p.y);
    if (within)
        for (auto& room : *within)
            for (auto& p : room.outline) xs.push_back(p.x), zs.push_back(p.y);
    for (auto& h : holes)
        xs.push_back(h.min.x), xs.push_back(h.max.x), zs.push_back(h.min.y), zs.push_back(h.max.y);
    auto tidy = [](std::vector<float>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end(), [](float a, float b) { return b - a < kSame; }), v.end());
    };
    tidy(xs);
    tidy(zs);
    std::vector<RectPlan> out;
    if (xs.size() < 2 || zs.size() < 2) return out;
    const size_t nx = xs.size() - 1, nz = zs.size() - 1;
    auto filled = [&](size_t i, size_t j) {
        Vec2 c{(xs[i] + xs[i + 1]) * 0.5f, (zs[j] + zs[j + 1]) * 0.5f};
        for (auto& h : holes)
            if (insideRect(h, c)) return false;
        if (within && std::none_of(within->begin(), within->end(),
                                   [&](auto& room) { return insidePolygon(room.outline, c); }))
            return false;
        for (auto& room : rooms)
            if (insidePolygon(room.outline, c)) return true;
        return false;
    };
    struct Open {
        size_t i0, i1, j0;
    };
    std::vector<Open> open;
    auto close = [&](const Open& o, size_t j1) {
        out.push_back({{xs[o.i0], zs[o.j0]}, {xs[o.i1], zs[j1]}, 0});
    };
    for (size_t j = 0; j <= nz; ++j) {
        std::vector<Open> row;
        if (j < nz) {
            for (size_t i = 0; i < nx;) {
                if (!filled(i, j)) {
                    ++i;
                    continue;
                }
                size_t start = i;
                while (i < nx && filled(i, j)) ++i;
                row.push_back({start, i, j});
            }
        }
        std::vector<Open> next;
        for (auto& r : row) {
            auto same =
                std::find_if(open.begin(), open.end(), [&](auto& o) { return o.i0 == r.i0 && o.i1 == r.i1; });
            if (same != open.end()) {
                next.push_back(*same);
                open.erase(same);
            } else {
                next.push_back(r);
            }
        }
        for (auto& o : open) close(o, j);
        open = std::move(next);
    }
    return out;
}

class GeometryBuilder {
  public:
    GeometryBuilder(const HousePlan& plan, ContentDiagnostics& diagnostics)
        : plan_(plan), s_(plan.settings), diagnostics_(diagnostics) {}

    bool build(HouseGeometry& geometry) {
        // Storeys in height order, to know which is above which.
        std::vector<const StoreyPlan*> byHeight;
        for (auto& s : plan_.storeys) byHeight.push_back(&s);
        std::stable_sort(byHeight.begin(), byHeight.end(),
                         [](auto* a, auto* b) { return a->floor < b->floor; });
        for (size_t i = 1; i < byHeight.size(); ++i) {
            const StoreyPlan& below = *byHeight[i - 1];
            const StoreyPlan& above = *byHeight[i];
            if (above.floor - s_.floorThickness < below.floor + below.height - kSame)
                error(above.line, "storey " + std::to_string(above.number) + "'s floor (with its " +
                                      std::to_string(s_.floorThickness) + " m slab) cuts into storey " +
                                      std::to_string(below.number) + "'s rooms");
        }
        auto wells = flights(geometry);
        for (size_t i = 0; i < byHeight.size(); ++i) {
            const StoreyPlan& storey = *byHeight[i];
            const StoreyPlan* above = i + 1 < byHeight.size() ? byHeight[i + 1] : nullptr;
            std::vector<RectPlan> floorHoles = storey.openings, ceilingHoles;
            if (above) ceilingHoles = above->openings;
            for (auto& w : wells) {
                if (storey.floor > w.lower + kSame && storey.floor <= w.upper + kSame)
                    floorHoles.push_back(w.rect);
                if (storey.floor >= w.lower - kSame && storey.floor < w.upper - kSame)
                    ceilingHoles.push_back(w.rect);
            }
            geometry.storeys.push_back(storeyGeometry(storey, above, floorHoles, ceilingHoles));
        }
        // Railings go on the floor around each stairwell, where there is floor beside it.
        for (size_t f = 0; f < wells.size(); ++f) {
            if (!wells[f].flight->railing) continue;
            const StoreyPlan* upper = plan_.storey(wells[f].flight->to);
            if (upper) railings(*wells[f].flight, wells[f], *upper, geometry.flights[f]);
        }
        std::stable_sort(geometry.storeys.begin(), geometry.storeys.end(),
                         [](auto& a, auto& b) { return a.number < b.number; });
        return ok_;
    }

  private:
    struct Well {
        const FlightPlan* flight;
        RectPlan rect;
        float lower, upper;
        float length;
    };

    void error(int line, std::string text) {
        diagnostics_.error(plan_.file, line, std::move(text));
        ok_ = false;
    }

    // The floor in front of an end of a flight (its corners and middle, kStairClearance out) is
    // inside the storey's rooms and no closer than half a wall to any room edge.
    bool clearOfWalls(const StoreyPlan& storey, Vec2 end, Vec2 outward, Vec2 across, float width) const {
        for (float side : {-0.5f, 0.0f, 0.5f}) {
            Vec2 p = end + outward * kStairClearance + across * (side * width);
            if (!onFloor(storey, p, storey.openings)) return false;
            for (auto& room : storey.rooms)
                for (size_t i = 0; i < room.outline.size(); ++i)
                    if (distanceToSegment(p, room.outline[i], room.outline[(i + 1) % room.outline.size()]) <
                        room.wallThickness * 0.5f)
                        return false;
        }
        return true;
    }

    static bool onFloor(const StoreyPlan& storey, Vec2 p, const std::vector<RectPlan>& holes) {
        for (auto& h : holes)
            if (insideRect(h, p)) return false;
        for (auto& room : storey.rooms)
            if (insidePolygon(room.outline, p)) return true;
        return false;
    }

    HousePiece piece(PieceKind kind, Vec2 a, Vec2 direction, float from, float to, float y0, float y1,
                     float acrossOffset, float depth) const {
        Vec2 across{-direction.y, direction.x};  // the piece's own +Z once turned by its yaw
        Vec2 middle = a + direction * ((from + to) * 0.5f) + across * acrossOffset;
        HousePiece p;
        p.kind = kind;
        p.center = {middle.x, (y0 + y1) * 0.5f, middle.y};
        p.size = {to - from, y1 - y0, depth};
        p.yawRadians = std::atan2(-direction.y, direction.x);
        return p;
    }

    std::vector<Well> flights(HouseGeometry& geometry) {
        std::vector<Well> wells;
        for (size_t i = 0; i < plan_.flights.size(); ++i) {
            const FlightPlan& f = plan_.flights[i];
            FlightGeometry g;
            g.name = "Stairs" + std::to_string(i + 1);
            const StoreyPlan* lower = plan_.storey(f.from);
            const StoreyPlan* upper = plan_.storey(f.to);
            if (!lower || !upper) {
                error(f.line, "stairs join storey " + std::to_string(lower ? f.to : f.from) +
                                  ", which the house does not have");
                geometry.flights.push_back(g);
                wells.push_back({&f, {}, 0, 0, 0});
                continue;
            }
            float rise = upper->floor - lower->floor;
            if (rise <= kSame) {
                error(f.line, "stairs must go up: storey " + std::to_string(f.to) + " is not above storey " +
                                  std::to_string(f.from));
                geometry.flights.push_back(g);
                wells.push_back({&f, {}, 0, 0, 0});
                continue;
            }
            int risers = std::max(2, int(std::lround(rise / s_.riser)));
            float riser = rise / float(risers);
            float length = float(risers - 1) * s_.tread;
            g.steps = risers;
            g.riser = riser;
            for (int k = 1; k < risers; ++k) {
                // Solid down to the floor, so nothing walks or falls under the flight.
                g.pieces.push_back(piece(PieceKind::Step, f.foot, f.direction, float(k - 1) * s_.tread,
                                         float(k) * s_.tread, lower->floor, lower->floor + float(k) * riser,
                                         0, f.width));
            }
            Vec2 across{-f.direction.y, f.direction.x};
            Vec2 c0 = f.foot - across * (f.width * 0.5f + kWellMargin);
            Vec2 c1 = f.foot + across * (f.width * 0.5f + kWellMargin) + f.direction * length;
            RectPlan rect{glm::min(c0, c1), glm::max(c0, c1), f.line};
            // Room to step on and off: a stair against a wall can be climbed by nobody.
            const std::string clear = std::to_string(kStairClearance).substr(0, 3);
            if (!onFloor(*lower, f.foot - f.direction * 0.05f, lower->openings))
                error(f.line, "stairs start at " + format(f.foot) + ", outside storey " +
                                  std::to_string(f.from) + "'s rooms");
            else if (!clearOfWalls(*lower, f.foot, -f.direction, across, f.width))
                error(f.line, "stairs need " + clear + " m of free floor before their first step at " +
                                  format(f.foot));
            Vec2 top = f.foot + f.direction * length;
            if (!onFloor(*upper, top + f.direction * 0.05f, upper->openings))
                error(f.line, "stairs land at " + format(top) + ", outside storey " + std::to_string(f.to) +
                                  "'s floor");
            else if (!clearOfWalls(*upper, top, f.direction, across, f.width))
                error(f.line, "stairs need " + clear + " m of free floor beyond their top at " + format(top));
            geometry.flights.push_back(std::move(g));
            wells.push_back({&f, rect, lower->floor, upper->floor, length});
        }
        // A well must not swallow another flight's landing.
        for (size_t i = 0; i < wells.size(); ++i)
            for (size_t j = 0; j < wells.size(); ++j) {
                if (i == j || wells[i].length <= 0 || wells[j].length <= 0) continue;
                Vec2 landing = wells[j].flight->foot + wells[j].flight->direction * (wells[j].length + 0.05f);
                if (std::abs(wells[i].upper - wells[j].upper) < kSame && insideRect(wells[i].rect, landing))
                    error(wells[j].flight->line, "these stairs land in the stairwell of the stairs on line " +
                                                     std::to_string(wells[i].flight->line));
            }
        return wells;
    }

    void railings(const FlightPlan& f, const Well& well, const StoreyPlan& upper, FlightGeometry& g) {
        if (well.length <= 0) return;
        float t = s_.railingThickness;
        float y0 = upper.floor, y1 = upper.floor + s_.railingHeight;
        Vec2 across{-f.direction.y, f.direction.x};
        std::vector<RectPlan> holes = upper.openings;
        holes.push_back(well.rect);
        auto besideFloor = [&](Vec2 p) { return onFloor(upper, p, holes); };
        // The two long sides.
        for (float side : {-1.0f, 1.0f}) {
            float offset = side * (f.width * 0.5f + kWellMargin + t * 0.5f);
            Vec2 middle = f.foot + across * offset + f.direction * (well.length * 0.5f);
            if (besideFloor(middle + across * (side * t)))
                g.pieces.push_back(
                    piece(PieceKind::Railing, f.foot, f.direction, 0, well.length, y0, y1, offset, t));
        }
        // The low end, across the top of the first steps.
        Vec2 end = f.foot - f.direction * (t * 0.5f);
        if (besideFloor(end - f.direction * t))
            g.pieces.push_back(piece(PieceKind::Railing, end - across * (f.width * 0.5f + kWellMargin + t),
                                     across, 0, f.width + 2 * (kWellMargin + t), y0, y1, 0, t));
    }

    StoreyGeometry storeyGeometry(const StoreyPlan& storey, const StoreyPlan* above,
                                  const std::vector<RectPlan>& floorHoles,
                                  const std::vector<RectPlan>& ceilingHoles) {
        StoreyGeometry g;
        g.number = storey.number;
        g.name = storey.name;
        std::vector<Segment> segments;
        for (auto& room : storey.rooms)
            for (size_t i = 0; i < room.outline.size(); ++i)
                segments.push_back({room.outline[i], room.outline[(i + 1) % room.outline.size()],
                                    room.wallThickness, room.line, -1});
        for (size_t w = 0; w < storey.walls.size(); ++w) {
            auto& wall = storey.walls[w];
            for (size_t i = 0; i + 1 < wall.path.size(); ++i)
                segments.push_back({wall.path[i], wall.path[i + 1], wall.thickness, wall.line, int(w)});
        }
        checkWallEnds(storey, segments);
        std::vector<Run> runs = mergeRuns(segments);
        placeGaps(storey, runs, g);

        const float floorY = storey.floor;
        const float bottom = floorY - s_.floorThickness;
        const float top = floorY + storey.height;
        for (auto& run : runs) {
            Vec2 direction = glm::normalize(run.b - run.a);
            float length = glm::length(run.b - run.a);
            float t = run.thickness;
            // Solid ends reach half a thickness past the corner point, filling the corner.
            float cursor = -t * 0.5f;
            auto solid = [&](float from, float to, float y0, float y1, bool skirting) {
                if (to - from < kSame || y1 - y0 < kSame) return;
                g.pieces.push_back(piece(PieceKind::Wall, run.a, direction, from, to, y0, y1, 0, t));
                if (!skirting) return;
                Vec2 across{-direction.y, direction.x};
                Vec2 middle = run.a + direction * ((from + to) * 0.5f);
                for (float side : {-1.0f, 1.0f}) {
                    Vec2 probe = middle + across * (side * (t * 0.5f + 0.05f));
                    bool roomSide = false;
                    for (auto& room : storey.rooms) roomSide = roomSide || insidePolygon(room.outline, probe);
                    if (roomSide)
                        g.pieces.push_back(piece(PieceKind::Skirting, run.a, direction, from, to, floorY,
                                                 floorY + s_.skirtingHeight,
                                                 side * (t + s_.skirtingDepth) * 0.5f, s_.skirtingDepth));
                }
            };
            for (auto& cut : run.cuts) {
                solid(cursor, cut.from, bottom, top, true);
                const GapPlan& gap = *cut.gap;
                if (gap.window) {
                    solid(cut.from, cut.to, bottom, floorY + gap.bottom, gap.bottom >= s_.skirtingHeight);
                } else {
                    // The threshold keeps the floor whole under the doorway, outer walls included.
                    g.pieces.push_back(piece(PieceKind::Threshold, run.a, direction, cut.from, cut.to, bottom,
                                             floorY, 0, t));
                }
                solid(cut.from, cut.to, floorY + gap.top, top, false);
                cursor = cut.to;
            }
            solid(cursor, length + t * 0.5f, bottom, top, true);
        }

        for (auto& r : fillRects(storey.rooms, floorHoles)) {
            Vec2 c = (r.min + r.max) * 0.5f;
            HousePiece p;
            p.kind = PieceKind::Floor;
            p.center = {c.x, floorY - s_.floorThickness * 0.5f, c.y};
            p.size = {r.max.x - r.min.x, s_.floorThickness, r.max.y - r.min.y};
            g.pieces.push_back(p);
        }
        for (auto& r : fillRects(storey.rooms, ceilingHoles)) {
            Vec2 c = (r.min + r.max) * 0.5f;
            HousePiece p;
            p.kind = PieceKind::Ceiling;
            p.center = {c.x, top + s_.ceilingThickness * 0.5f, c.y};
            p.size = {r.max.x - r.min.x, s_.ceilingThickness, r.max.y - r.min.y};
            g.pieces.push_back(p);
        }
        if (above) betweenStoreys(storey, *above, runs, ceilingHoles, g);

        Vec2 lo{1e30f}, hi{-1e30f};
        for (auto& room : storey.rooms)
            for (auto& p : room.outline) lo = glm::min(lo, p), hi = glm::max(hi, p);
        float zoneBottom = floorY - s_.floorThickness * 0.5f;
        g.zoneCenter = {(lo.x + hi.x) * 0.5f, (zoneBottom + top) * 0.5f, (lo.y + hi.y) * 0.5f};
        g.zoneSize = {hi.x - lo.x, top - zoneBottom, hi.y - lo.y};
        return g;
    }

    // The walls stop at the ceiling and the storey above starts under its slab, leaving a hollow
    // that the rooms' ceilings hide but a stairwell or an opening shows. Closed for the eye: a fill
    // over the ceiling under the storey above (its edges are the well's rim), and a band on each
    // wall run beside a well or an opening; over other walls the ceilings and fills of both sides
    // meet. (Outer walls get none: the strip shows only from outside, and a band round the whole
    // house would cost the renderer draws in every view.)
    void betweenStoreys(const StoreyPlan& storey, const StoreyPlan& above, const std::vector<Run>& runs,
                        const std::vector<RectPlan>& ceilingHoles, StoreyGeometry& g) const {
        const float top = storey.floor + storey.height;
        const float slab = above.floor - s_.floorThickness;
        if (slab - top < kSame) return;
        const float fillBottom = top + s_.ceilingThickness;
        if (slab - fillBottom >= kSame)
            for (auto& r : fillRects(storey.rooms, ceilingHoles, &above.rooms))
                for (auto& hole : ceilingHoles) {
                    // Only a rim round each hole: what lies further in is never in sight.
                    const Vec2 lo = glm::max(r.min, hole.min - Vec2(kRimWidth));
                    const Vec2 hi = glm::min(r.max, hole.max + Vec2(kRimWidth));
                    if (hi.x - lo.x < kSame || hi.y - lo.y < kSame) continue;
                    const Vec2 c = (lo + hi) * 0.5f;
                    HousePiece p;
                    p.kind = PieceKind::Fill;
                    p.center = {c.x, (fillBottom + slab) * 0.5f, c.y};
                    p.size = {hi.x - lo.x, slab - fillBottom, hi.y - lo.y};
                    g.pieces.push_back(p);
                }
        for (auto& run : runs) {
            const Vec2 direction = glm::normalize(run.b - run.a);
            const Vec2 across{-direction.y, direction.x};
            const float length = glm::length(run.b - run.a);
            const float t = run.thickness;
            const int probes = std::max(1, int(std::ceil(length / kRimWidth)));
            const float step = length / float(probes);
            int first = -1, last = -1;
            for (int k = 0; k < probes; ++k) {
                const Vec2 p = run.a + direction * (step * (float(k) + 0.5f));
                bool beside = false, under = false;
                for (float side : {-1.0f, 1.0f}) {
                    const Vec2 q = p + across * (side * (t * 0.5f + 0.05f));
                    beside = beside || (onFloor(storey, q, {}) && !onFloor(storey, q, ceilingHoles));
                    for (auto& room : above.rooms) under = under || insidePolygon(room.outline, q);
                }
                if (beside && under) last = k, first = first < 0 ? k : first;
            }
            if (first < 0) continue;
            const float from = first == 0 ? -t * 0.5f : step * float(first);
            const float to = last == probes - 1 ? length + t * 0.5f : step * float(last + 1);
            g.pieces.push_back(piece(PieceKind::Band, run.a, direction, from, to, top, slab, 0, t));
        }
    }

    // A free wall must meet another wall (or a room's outline) at each end; otherwise the plan
    // has a wall standing in mid-air, which is almost always a typing slip in a coordinate.
    void checkWallEnds(const StoreyPlan& storey, const std::vector<Segment>& segments) {
        for (size_t w = 0; w < storey.walls.size(); ++w) {
            const WallPlan& wall = storey.walls[w];
            if (wall.freeEnds || samePoint(wall.path.front(), wall.path.back())) continue;
            for (Vec2 end : {wall.path.front(), wall.path.back()}) {
                bool touches = false;
                for (auto& s : segments) {
                    if (s.wall == int(w)) continue;
                    float reach = std::max(s.thickness, wall.thickness) * 0.5f + 0.02f;
                    if (distanceToSegment(end, s.a, s.b) <= reach) touches = true;
                }
                if (!touches)
                    error(wall.line, "wall ends in mid-air at " + format(end) +
                                         ": it meets no other wall there (set free = true for a partition)");
            }
        }
    }

    // Which side of a wall a room lies on, seen from a point on the wall's centre line: +1 along
    // `across`, -1 against it, 0 when the room touches neither side there.
    static float sideOfRoom(const RoomPlan& room, Vec2 p, Vec2 across, float thickness) {
        for (float side : {1.0f, -1.0f})
            if (insidePolygon(room.outline, p + across * (side * (thickness * 0.5f + 0.05f)))) return side;
        return 0;
    }

    void placeFitting(const StoreyPlan& storey, const GapPlan& gap, const Run& run, float along,
                      StoreyGeometry& g) {
        const FittingPlan& f = gap.fitting;
        if (f.templateName.empty()) return;
        const Vec2 direction = glm::normalize(run.b - run.a);
        const Vec2 across{-direction.y, direction.x};
        const Vec2 p = run.a + direction * along;
        FittingPlacement placed;
        placed.gap = &gap;
        placed.position = {p.x, storey.floor + (gap.window ? gap.bottom : 0.0f), p.y};
        auto roomSide = [&](const std::string& name, const char* role) -> float {
            if (std::count_if(storey.rooms.begin(), storey.rooms.end(),
                              [&](auto& r) { return r.name == name; }) > 1) {
                error(f.line, std::string(role) + " room \"" + name + "\" is ambiguous: storey " +
                                  std::to_string(storey.number) + " has more than one room of that name");
                return 0;
            }
            for (auto& room : storey.rooms)
                if (room.name == name) {
                    float side = sideOfRoom(room, p, across, run.thickness);
                    if (side == 0)
                        error(f.line, std::string(role) + " room \"" + name +
                                          "\" is on neither side of the doorway at " + format(gap.at));
                    return side;
                }
            error(f.line, std::string(role) + " room \"" + name + "\": storey " +
                              std::to_string(storey.number) + " has no room of that name");
            return 0;
        };
        float degrees;
        if (gap.window) {
            // A pane looks the same from both sides: keep its turn within a half circle.
            degrees = glm::degrees(std::atan2(-direction.y, direction.x));
            if (degrees < -kSame) degrees += 180;
            if (degrees >= 180 - kSame) degrees -= 180;
        } else {
            const float into = roomSide(f.into, "the door's");
            if (into == 0) return;
            const Vec2 swing = across * into;  // the door's own -Z
            degrees = glm::degrees(std::atan2(-swing.x, -swing.y));
            if (!f.padlock.empty()) {
                const float face = roomSide(f.padlock, "the padlock's");
                if (face == 0) return;
                placed.padlockSide = face == into ? -1.0f : 1.0f;
            }
        }
        placed.yawDegrees = std::abs(degrees) < kSame ? 0.0f : degrees;
        g.fittings.push_back(placed);
    }

    void placeGaps(const StoreyPlan& storey, std::vector<Run>& runs, StoreyGeometry& g) {
        for (auto& gap : storey.gaps) {
            const char* what = gap.window ? "window" : "door";
            Run* best = nullptr;
            float bestDistance = 1e30f;
            for (auto& run : runs) {
                float d = distanceToSegment(gap.at, run.a, run.b);
                if (d <= run.thickness * 0.5f + 0.05f && d < bestDistance) best = &run, bestDistance = d;
            }
            if (!best) {
                error(gap.line, std::string(what) + " at " + format(gap.at) + " is on no wall of storey " +
                                    std::to_string(storey.number));
                continue;
            }
            Vec2 direction = glm::normalize(best->b - best->a);
            float length = glm::length(best->b - best->a);
            float at = glm::dot(gap.at - best->a, direction);
            float from = at - gap.width * 0.5f, to = at + gap.width * 0.5f;
            if (from < -kSame || to > length + kSame) {
                error(gap.line, std::string(what) + " at " + format(gap.at) + " (" +
                                    std::to_string(gap.width) + " m wide) does not fit in its wall from " +
                                    format(best->a) + " to " + format(best->b));
                continue;
            }
            best->cuts.push_back({std::max(from, 0.0f), std::min(to, length), &gap});
            placeFitting(storey, gap, *best, at, g);
        }
        for (auto& run : runs) {
            std::sort(run.cuts.begin(), run.cuts.end(), [](auto& x, auto& y) { return x.from < y.from; });
            for (size_t i = 1; i < run.cuts.size(); ++i)
                if (run.cuts[i].from < run.cuts[i - 1].to - kSame) {
                    error(run.cuts[i].gap->line, "this opening overlaps the one on line " +
                                                     std::to_string(run.cuts[i - 1].gap->line));
                    run.cuts.erase(run.cuts.begin() + long(i));
                    --i;
                }
        }
    }

    const HousePlan& plan_;
    const HouseSettings& s_;
    ContentDiagnostics& diagnostics_;
    bool ok_ = true;
};

// Face of a box: outward normal n, and u, v with u x v = n so corners go counter-clockwise.
struct Face {
    Vec3 n, u, v;
};
constexpr Face kFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

template <class F>
void forEachFace(const HousePiece& piece, F&& emit) {
    Quat q = piece.rotation();
    Vec3 half = piece.size * 0.5f;
    for (const Face& f : kFaces) {
        Vec3 n = q * f.n;
        Vec3 c = piece.center + q * (f.n * half);
        Vec3 u = q * (f.u * half);
        Vec3 v = q * (f.v * half);
        Vec3 corners[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
        emit(n, corners);
    }
}

}  // namespace

bool buildHouseGeometry(const HousePlan& plan, HouseGeometry& geometry, ContentDiagnostics& diagnostics) {
    return GeometryBuilder(plan, diagnostics).build(geometry);
}

const char* materialOf(PieceKind kind) {
    switch (kind) {
        case PieceKind::Wall:
        case PieceKind::Band:
            return "wallpaper";
        case PieceKind::Skirting:
            return "wood";
        case PieceKind::Threshold:
        case PieceKind::Floor:
            return "wood_floor";
        case PieceKind::Ceiling:
        case PieceKind::Fill:
            return "plaster";
        case PieceKind::Step:
        case PieceKind::Railing:
            return "wood";
    }
    return "plaster";
}

bool isSolid(PieceKind kind) {
    return kind != PieceKind::Skirting && kind != PieceKind::Band && kind != PieceKind::Fill;
}

bool hidesFaces(PieceKind kind) {
    return kind != PieceKind::Skirting;  // a board only dresses a wall's foot
}

namespace {
// Whether a point lies inside a solid piece, to a hair.
bool insidePiece(const HousePiece& solid, const Vec3& point) {
    const Vec3 local = glm::inverse(solid.rotation()) * (point - solid.center);
    const Vec3 half = solid.size * 0.5f + Vec3(1e-4f);
    return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z;
}

// A face is buried when one other solid holds the whole of it, a millimetre out from it: its
// corners, drawn in a little, and its middle. (A face that two solids hide between them is kept.)
bool buried(const HousePiece& piece, const Vec3& n, const Vec3* corners,
            const std::vector<const HousePiece*>& solids) {
    const Vec3 middle = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    Vec3 samples[5];
    for (int i = 0; i < 4; ++i) samples[i] = corners[i] + (middle - corners[i]) * 0.002f + n * 1e-3f;
    samples[4] = middle + n * 1e-3f;
    for (const HousePiece* other : solids) {
        if (other == &piece || !hidesFaces(other->kind)) continue;
        const Vec3 reach = other->size * 0.5f;
        const Vec3 off = samples[4] - other->center;
        if (glm::dot(off, off) > glm::dot(reach, reach) + 1e-3f) continue;
        bool all = true;
        for (const Vec3& sample : samples) all = all && insidePiece(*other, sample);
        if (all) return true;
    }
    return false;
}
}  // namespace

void appendPieceFaces(const HousePiece& piece, Mesh& mesh, const std::vector<const HousePiece*>& solids) {
    // The solids that could hold one of this piece's faces, found once for its six: those whose
    // bounding sphere comes near it (with room to spare over the test in buried()).
    thread_local std::vector<const HousePiece*> near;
    near.clear();
    const float pieceReach = glm::length(piece.size * 0.5f);
    for (const HousePiece* other : solids) {
        const float within = glm::length(other->size * 0.5f) + pieceReach + 0.05f;
        const Vec3 off = piece.center - other->center;
        if (glm::dot(off, off) <= within * within) near.push_back(other);
    }
    forEachFace(piece, [&](const Vec3& n, const Vec3* corners) {
        // Upright faces inside other solids (a wall's end in the wall it meets, a skirting board's
        // back against its wall) are never seen: the rasteriser is not sent them. Tops and
        // bottoms stay, so each piece seen from above is still closed: the minimap finds where
        // its slice cuts a wall by counting the faces above and below.
        if (std::abs(n.y) < 0.5f && buried(piece, n, corners, near)) return;
        auto first = uint32_t(mesh.vertices.size());
        Vec3 tangent = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : glm::normalize(glm::cross(kUp, n));
        for (int i = 0; i < 4; ++i) {
            Vertex v;
            v.position = corners[i];
            v.normal = n;
            v.uv = std::abs(n.y) > 0.5f ? Vec2(corners[i].x, corners[i].z)
                                        : Vec2(glm::dot(corners[i], tangent), corners[i].y);
            mesh.vertices.push_back(v);
        }
        mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    });
}

void appendPieceTriangles(const HousePiece& piece, std::vector<Vec3>& vertices, std::vector<int>& indices) {
    forEachFace(piece, [&](const Vec3&, const Vec3* corners) {
        int first = int(vertices.size());
        vertices.insert(vertices.end(), corners, corners + 4);
        indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    });
}

}  // namespace hm