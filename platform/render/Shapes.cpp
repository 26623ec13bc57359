/*
 * Turns a shape name and a size into a mesh. A table pairs names with functions that draw through
 * a MeshBuilder; buildShape finds the function, clamps the size, runs it and finishes the mesh.
 * shapeMesh puts a cache in front of that, so equal requests share one mesh. Within a function the
 * builder's look and transform carry from part to part, which is why transforms are set back to
 * identity before parts placed in plain shape coordinates. The cache is one static map without a
 * lock, so its users have to take turns.
 */
#include "platform/render/Shapes.h"

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"

namespace hm {

namespace {

constexpr float kPi = 3.14159265358979f;
using Builder = MeshBuilder;

// A small deterministic hash so jagged shapes (shards, sprinkles) look the same every run.
float hash01(uint32_t n) {
    // Unsigned arithmetic wraps, so the overflow here is well defined. The mask drops the top bit,
    // which puts the result between 0 and 1.
    n = (n << 13U) ^ n;
    n = n * (n * n * 15731U + 789221U) + 1376312589U;
    return float(n & 0x7fffffffU) / float(0x7fffffff);
}

// These helpers are multiplied together and act from right to left: translate(...) * rotateX(...)
// turns a part about its own origin and then moves it. Swapping the factors would swing the part
// round the shape's origin instead.
Mat4 translate(const Vec3& v) {
    return glm::translate(Mat4(1), v);
}
Mat4 rotateX(float degrees) {
    return glm::rotate(Mat4(1), glm::radians(degrees), kRight);
}
Mat4 rotateY(float degrees) {
    return glm::rotate(Mat4(1), glm::radians(degrees), kUp);
}
Mat4 rotateZ(float degrees) {
    return glm::rotate(Mat4(1), glm::radians(degrees), kForward);
}
Mat4 scale(const Vec3& v) {
    return glm::scale(Mat4(1), v);
}

// --- plain solids ---------------------------------------------------------------------------

void makeBox(Builder& b, const ShapeParameters& p) {
    // The plain solids are centred on the origin, while the doors, items and furniture further
    // down rest on y = 0.
    b.inherit();
    b.box(Vec3(0), p.size);
}

void makeCylinder(Builder& b, const ShapeParameters& p) {
    float r = p.size.x * 0.5f;
    b.inherit();
    // The radius comes from x, and a different z is reached by scaling. Size (2, 1, 1) gives
    // radius 1 and a z scale of 0.5, so the depth is 1. Round cylinders skip the transform.
    if (p.size.z > 0 && std::abs(p.size.z - p.size.x) > 1e-4f)
        b.setTransform(scale(Vec3(1, 1, p.size.z / p.size.x)));
    b.cylinder(Vec3(0, -p.size.y * 0.5f, 0), r, p.size.y, 16);
}

// A flat three-sided slab, its point towards +Z: an arrow head for map marks.
void makeTriangle(Builder& b, const ShapeParameters& p) {
    const float hx = p.size.x * 0.5f, hy = p.size.y * 0.5f, hz = p.size.z * 0.5f;
    const Vec3 tip(0, 0, hz), left(-hx, 0, -hz), right(hx, 0, -hz), up(0, hy, 0);
    b.inherit();
    // The top lists its corners tip, right, left and the bottom tip, left, right, so the two faces
    // look up and down. The sides start at a lower corner and go up first, which turns them
    // outwards.
    b.triangle(tip + up, right + up, left + up);
    b.triangle(tip - up, left - up, right - up);
    b.quad(left - up, left + up, right + up, right - up);
    b.quad(right - up, right + up, tip + up, tip - up);
    b.quad(tip - up, tip + up, left + up, left - up);
}

void makeSphere(Builder& b, const ShapeParameters& p) {
    b.inherit();
    b.ellipsoid(Vec3(0), p.size * 0.5f, 10, 18);
}

// A capsule's profile: two hemispheres joined by a straight side.
std::vector<Vec2> capsuleProfile(float radius, float height, float bottom) {
    // The points run from the bottom pole to the top one. Radius 0.5, height 2 and bottom -1 put
    // the lower arc at -1 to -0.5 and the upper at 0.5 to 1. Arc steps of 15 degrees are soft
    // enough for lathe to smooth. When the height is just the diameter, the arcs meet in a
    // repeated point, which lathe skips.
    std::vector<Vec2> profile;
    float straight = std::max(0.0f, height - 2 * radius);
    const int arcSteps = 6;
    for (int i = 0; i <= arcSteps; ++i) {
        float a = -kPi / 2 + kPi / 2 * float(i) / arcSteps;
        profile.push_back({radius * std::cos(a), bottom + radius + radius * std::sin(a)});
    }
    for (int i = 0; i <= arcSteps; ++i) {
        float a = kPi / 2 * float(i) / arcSteps;
        profile.push_back({radius * std::cos(a), bottom + radius + straight + radius * std::sin(a)});
    }
    return profile;
}

void makeCapsule(Builder& b, const ShapeParameters& p) {
    float r = p.size.x * 0.5f;
    // A capsule can't be shorter than its own diameter, so size (1, 0.5, 1) becomes a sphere of
    // height 1. Depth is ignored: the cross-section is a circle of width x.
    float h = std::max(p.size.y, p.size.x);
    b.inherit();
    b.lathe(capsuleProfile(r, h, -h * 0.5f), Vec3(0), 14);
}

void makePlane(Builder& b, const ShapeParameters& p) {
    float x = p.size.x * 0.5f, z = p.size.z * 0.5f;
    b.inherit();
    // A single quad facing +Y with nothing on its underside; the height in size is unused.
    b.quad({-x, 0, z}, {x, 0, z}, {x, 0, -z}, {-x, 0, -z});
}

// --- doors ----------------------------------------------------------------------------------

void knob(Builder& b, float x, float y, float zFace, float side) {
    // side is 1 for the +Z face and -1 for the -Z face. Turning by side * 90 about x tips a
    // cylinder's +Y axis out of that face, so one routine serves both. The ellipsoid between them
    // is placed in door coordinates, hence the reset to identity before it.
    b.look(Surface::Brass);
    // Rosette on the face, then the knob standing off it.
    b.setTransform(translate({x, y, zFace}) * rotateX(side * 90));
    b.cylinder(Vec3(0), 0.028f, 0.008f, 8);
    b.setTransform(Mat4(1));
    b.ellipsoid({x, y, zFace + side * 0.05f}, {0.028f, 0.028f, 0.022f}, 4, 8);
    b.setTransform(translate({x, y, zFace}) * rotateX(side * 90));
    b.cylinder(Vec3(0), 0.009f, 0.045f, 6);
    b.setTransform(Mat4(1));
    // A dark keyhole under the knob.
    b.look(Surface::Void);
    b.box({x, y - 0.06f, zFace + side * 0.002f}, {0.008f, 0.02f, 0.004f});
}

void makeDoor(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, h = p.size.y, t = p.size.z;
    // Fixed widths suit a full-size door and the fractions take over on smaller ones: 0.9 wide
    // gives a stile of 0.11, since 0.126 is over the limit, but 0.5 wide gives 0.07.
    const float stile = std::min(0.11f, w * 0.14f), top = std::min(0.11f, h * 0.06f),
                bottom = std::min(0.2f, h * 0.1f);
    const float mid = h * 0.45f, midRail = std::min(0.14f, h * 0.07f);
    b.inherit();
    // The thin core behind the recessed panels, then the frame of stiles and rails at full thickness.
    b.box({0, h * 0.5f, 0}, {w - 0.01f, h - 0.01f, t * 0.45f});
    // Thickness drops in steps, from the full t of the frame to 0.7 t for the raised fields and
    // 0.45 t for the core, so faces that overlap in outline never share a plane.
    b.box({-w * 0.5f + stile * 0.5f, h * 0.5f, 0}, {stile, h, t});
    b.box({w * 0.5f - stile * 0.5f, h * 0.5f, 0}, {stile, h, t});
    const float inner = w - 2 * stile;
    b.box({0, h - top * 0.5f, 0}, {inner, top, t});
    b.box({0, bottom * 0.5f, 0}, {inner, bottom, t});
    b.box({0, mid, 0}, {inner, midRail, t});
    // A muntin between two columns of panels, and raised fields in each panel.
    const float muntin = stile * 0.7f;
    b.box({0, (bottom + mid) * 0.5f, 0}, {muntin, mid - bottom - midRail * 0.5f, t});
    b.box({0, (mid + h - top) * 0.5f, 0}, {muntin, h - top - mid - midRail * 0.5f, t});
    // What the muntin leaves of the inner width is split in two. A door of 0.9 by 2 has inner 0.68
    // and muntin 0.077, so panelW is about 0.30 and the column centres lie about 0.19 either side
    // of the middle.
    const float panelW = (inner - muntin) * 0.5f;
    const float lowH = mid - midRail * 0.5f - bottom, highH = h - top - mid - midRail * 0.5f;
    for (int column = -1; column <= 1; column += 2) {
        float cx = float(column) * (muntin + panelW) * 0.5f;
        // Each field is 0.05 smaller than its panel, leaving a margin of 0.025 all round where the
        // recessed core shows.
        b.box({cx, bottom + lowH * 0.5f, 0}, {panelW - 0.05f, lowH - 0.05f, t * 0.7f});
        b.box({cx, h - top - highH * 0.5f, 0}, {panelW - 0.05f, highH - 0.05f, t * 0.7f});
    }
    // The knob goes on the +X stile, opposite the hinges, and no higher than 0.95: a door 2 high
    // gets 0.94.
    const float knobX = w * 0.5f - stile * 0.55f, knobY = std::min(0.95f, h * 0.47f);
    knob(b, knobX, knobY, t * 0.5f, 1);
    knob(b, knobX, knobY, -t * 0.5f, -1);
    // Hinges on the far edge.
    b.look(Surface::Metal);
    for (float y : {h * 0.12f, h * 0.88f}) b.box({-w * 0.5f - 0.004f, y, 0}, {0.01f, 0.1f, t * 0.5f});
}

// The size is that of the opening, not of the finished frame. Jambs and casing are added outside w
// and h, so a door built with the same width and height fits between them.
void makeDoorFrame(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, h = p.size.y, d = p.size.z;
    const float jamb = 0.07f, casing = 0.1f, proud = 0.018f;
    b.inherit();
    // Jambs line the opening; the casing trims both faces of the wall.
    b.box({-w * 0.5f - jamb * 0.5f, h * 0.5f, 0}, {jamb, h, d});
    b.box({w * 0.5f + jamb * 0.5f, h * 0.5f, 0}, {jamb, h, d});
    b.box({0, h + jamb * 0.5f, 0}, {w + 2 * jamb, jamb, d});
    for (float side : {-1.0f, 1.0f}) {
        float z = side * (d * 0.5f + proud * 0.5f);
        b.box({-w * 0.5f - casing * 0.5f, (h + casing) * 0.5f, z}, {casing, h + casing, proud});
        b.box({w * 0.5f + casing * 0.5f, (h + casing) * 0.5f, z}, {casing, h + casing, proud});
        // The head casing overlaps the tops of the side casings, so it is 1.4 times as deep to
        // keep their front faces from coinciding. For an opening 0.9 wide it is 0.9 + 0.2 + 0.04 =
        // 1.14 long.
        b.box({0, h + casing * 0.5f + 0.01f, z}, {w + 2 * casing + 0.04f, casing + 0.02f, proud * 1.4f});
    }
}

// --- items ----------------------------------------------------------------------------------

void makePadlock(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, h = p.size.y, d = p.size.z;
    const float bodyH = h * 0.58f;
    b.inherit();
    b.box({0, bodyH * 0.5f, 0}, {w, bodyH, d});
    // A seam and a keyhole on the front.
    b.look(Surface::Void);
    b.box({0, bodyH * 0.35f, d * 0.5f + 0.0005f}, {w * 0.12f, bodyH * 0.3f, 0.002f});
    b.ellipsoid({0, bodyH * 0.55f, d * 0.5f}, {w * 0.09f, w * 0.09f, 0.002f}, 4, 10);
    // The shackle: two legs out of the body and an arch over them.
    b.look(Surface::Metal);
    const float tube = w * 0.09f, ring = w * 0.32f;
    // Set so that the arch tops out at h: with w = 0.05 and h = 0.08 the legs end at 0.0595, and
    // ring 0.016 plus tube 0.0045 make up the rest. The lower limit keeps the legs above the body
    // on a squat lock.
    const float legTop = std::max(bodyH + 0.002f, h - ring - tube);
    // The legs start 0.004 inside the body, which hides their lower ends.
    for (float x : {-ring, ring}) b.cylinder({x, bodyH - 0.004f, 0}, tube, legTop - bodyH + 0.004f, 10);
    // The half ring lies flat and runs from +X through +Z to -X; turning it by -90 about x lifts
    // +Z to +Y, so it arches upwards and its open ends land on the two legs.
    b.setTransform(translate({0, legTop, 0}) * rotateX(-90));
    b.torus(Vec3(0), ring, tube, 14, 10, 180);
    b.setTransform(Mat4(1));
}

void makeGlassPane(Builder& b, const ShapeParameters& p) {
    b.inherit();
    b.box({0, p.size.y * 0.5f, 0}, p.size);
}

void makeGlassShard(Builder& b, const ShapeParameters& p) {
    // A jagged four-cornered flake: top and bottom faces and the sides between them.
    const float hx = p.size.x * 0.5f, hz = p.size.z * 0.5f, t = std::max(p.size.y, 0.002f);
    Vec3 corners[4];
    for (int i = 0; i < 4; ++i) {
        // Corners sit a quarter turn apart, moved by at most 0.45 radians, about 26 degrees.
        // Neighbours stay at least 38 degrees apart, so they can't change order and the winding
        // below holds.
        float a = kPi * 0.5f * float(i) + (hash01(uint32_t(i) * 7 + 3) - 0.5f) * 0.9f;
        // r lies between 0.55 and 1, and with the factor 1.3 a corner can reach past the half
        // size. The hash sees just the corner number, so shards of any size share one outline,
        // stretched to fit.
        float r = 0.55f + 0.45f * hash01(uint32_t(i) * 13 + 5);
        corners[i] = {std::cos(a) * hx * r * 1.3f, 0, std::sin(a) * hz * r * 1.3f};
    }
    // The corners turn from +X towards +Z, which is clockwise seen from above: the top face reverses them.
    b.inherit();
    Vec3 up(0, t, 0);
    b.triangle(corners[0] + up, corners[2] + up, corners[1] + up);
    b.triangle(corners[0] + up, corners[3] + up, corners[2] + up);
    b.triangle(corners[0], corners[1], corners[2]);
    b.triangle(corners[0], corners[2], corners[3]);
    for (int i = 0; i < 4; ++i) {
        Vec3 a = corners[i], c = corners[(i + 1) % 4];
        b.quad(a, a + up, c + up, c);
    }
}

void makeKey(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, t = std::max(p.size.y, 0.002f), l = p.size.z;
    // Ring plus tube is 0.49 w, so the bow is nearly as wide as the key and its back edge touches
    // -l / 2.
    const float ring = w * 0.36f, tube = w * 0.13f;
    b.inherit();
    // The bow: a flattened ring lying flat near -Z.
    b.setTransform(translate({0, t * 0.5f, -l * 0.5f + ring + tube}) * scale({1, t / (2 * tube), 1}));
    b.torus(Vec3(0), ring, tube, 16, 8);
    b.setTransform(Mat4(1));
    // The shaft starts in the middle of the bow's tube, so the two overlap without a gap. Its
    // length works out as l - 0.85 w, which means a key has to be longer than 0.85 of its width.
    const float shaftStart = -l * 0.5f + 2 * ring + tube, shaftLen = l * 0.5f - shaftStart;
    b.box({0, t * 0.5f, shaftStart + shaftLen * 0.5f}, {w * 0.16f, t * 0.8f, shaftLen});
    // Bit teeth along one side of the tip.
    for (int i = 0; i < 3; ++i) {
        // The teeth step back from the tip and alternate in width: 0.18 w, 0.28 w, 0.18 w.
        float tooth = w * (0.18f + 0.1f * float(i % 2));
        b.box({w * 0.08f + tooth * 0.5f, t * 0.5f, l * 0.5f - l * 0.05f - float(i) * l * 0.08f},
              {tooth, t * 0.7f, l * 0.06f});
    }
}

void makeDonut(Builder& b, const ShapeParameters& p) {
    const float r = p.size.x * 0.5f, h = p.size.y;
    // Capping the tube at 0.42 r keeps a hole in the middle however tall the donut is; squash then
    // stretches the tube to the asked height. Size 0.1 by 0.06 gives tube 0.021, ring 0.029 and
    // squash 1.43, and 2 * 0.021 * 1.43 is 0.06 again.
    const float tube = std::min(h * 0.5f, r * 0.42f), ring = r - tube;
    const float squash = (h * 0.5f) / tube;
    b.look(Surface::Food);
    b.setTransform(translate({0, h * 0.5f, 0}) * scale({1, squash, p.size.z / p.size.x}));
    b.torus(Vec3(0), ring, tube, 20, 10);
    // Icing sits over the top of the tube, a touch thicker than the dough.
    b.inherit();
    // The icing spans 12 to 168 degrees of the tube, its upper side, and is drawn under the
    // dough's transform so that it takes the same squash.
    b.torus(Vec3(0, tube * 0.04f, 0), ring, tube * 1.06f, 28, 10, 360, 12, 168);
    // Sprinkles scattered on the icing.
    const Vec4 colors[4] = {
        {1.0f, 0.9f, 0.3f, 1}, {0.3f, 0.7f, 1.0f, 1}, {1, 1, 1, 1}, {0.4f, 1.0f, 0.4f, 1}};
    for (uint32_t i = 0; i < 26; ++i) {
        float a = 2 * kPi * hash01(i * 3 + 1);
        // At most 0.65 radians, about 37 degrees, either side of the top, well within the iced
        // part.
        float across = (hash01(i * 3 + 2) - 0.5f) * 1.3f;  // radians across the top of the tube
        Vec3 radial(std::cos(a), 0, std::sin(a));
        // At the crest the icing reaches 1.10 tube and a sprinkle centred at 1.08 with half height
        // 0.03 reaches 1.11, so it sits almost flush.
        Vec3 pos = radial * (ring + std::sin(across) * tube) + Vec3(0, std::cos(across) * tube * 1.08f, 0);
        // The colour is dimmed to 0.8 and the added 0.2 brings alpha back to 1.
        b.look(Surface::Icing, colors[i % 4] * 0.8f + Vec4(0, 0, 0, 0.2f), 0);
        // Read from the right: spin the sprinkle, put it on the ring, then apply the donut's own
        // squash and lift. Leaving out the last two would detach sprinkles from a donut that isn't
        // round.
        Mat4 m = translate({0, h * 0.5f, 0}) * scale({1, squash, p.size.z / p.size.x}) * translate(pos) *
                 rotateY(hash01(i * 5 + 7) * 180);
        b.setTransform(m);
        b.box(Vec3(0), {tube * 0.28f, tube * 0.06f, tube * 0.07f});
    }
    b.setTransform(Mat4(1));
}

void makeBottle(Builder& b, const ShapeParameters& p) {
    const float r = p.size.x * 0.5f, h = p.size.y;
    // The profiles use the x radius, and this scale makes them oval when depth differs from width.
    // It stays on for the contents, label and cork so that they fit the glass.
    b.setTransform(scale({1, 1, p.size.z / p.size.x}));
    b.inherit();
    b.lathe({{0, 0},
             {r * 0.95f, 0},
             {r, h * 0.03f},
             {r, h * 0.58f},
             {r * 0.8f, h * 0.7f},
             {r * 0.36f, h * 0.78f},
             {r * 0.32f, h * 0.94f},
             {r * 0.4f, h * 0.95f},
             {r * 0.4f, h * 0.98f},
             {0, h * 0.98f}},
            Vec3(0), 14);
    // Dark liquid inside, a paper label round the body and a cork.
    b.look(Surface::Void, {0.2f, 0.05f, 0.02f, 1});
    // At 0.88 r the liquid stays inside the wall, and its top at 0.42 h is below the shoulder that
    // starts at 0.58 h.
    b.lathe({{0, h * 0.02f}, {r * 0.88f, h * 0.02f}, {r * 0.88f, h * 0.42f}, {0, h * 0.42f}}, Vec3(0), 14);
    b.look(Surface::Paper, {0.9f, 0.85f, 0.7f, 1});
    // Two profile points make an open sleeve without caps. A radius 1 percent over the glass stops
    // the two surfaces from flickering through each other.
    b.lathe({{r * 1.01f, h * 0.2f}, {r * 1.01f, h * 0.45f}}, Vec3(0), 14);
    b.look(Surface::Wood, {1.3f, 1.1f, 0.8f, 1});
    // The cork runs from 0.95 h to h, so 0.02 h of it shows above the glass, which ends at 0.98 h.
    b.cylinder({0, h * 0.95f, 0}, r * 0.3f, h * 0.05f, 10);
    b.setTransform(Mat4(1));
}

void makeCan(Builder& b, const ShapeParameters& p) {
    const float r = p.size.x * 0.5f, h = p.size.y;
    b.setTransform(scale({1, 1, p.size.z / p.size.x}));
    b.inherit();
    // The axis points are set in at both ends, up by 0.01 h below and down by 0.02 h above, so the
    // can stands on its rim and has a sunken lid.
    b.lathe({{0, h * 0.01f},
             {r * 0.9f, 0},
             {r * 0.97f, h * 0.04f},
             {r, h * 0.08f},
             {r, h * 0.9f},
             {r * 0.9f, h * 0.97f},
             {r * 0.92f, h},
             {r * 0.84f, h},
             {0, h * 0.98f}},
            Vec3(0), 14);
    b.look(Surface::Paper, {0.7f, 0.15f, 0.1f, 1});
    // The sleeve stays between 0.15 h and 0.85 h, on the straight part of the wall, where its
    // constant radius clears the metal.
    b.lathe({{r * 1.005f, h * 0.15f}, {r * 1.005f, h * 0.85f}}, Vec3(0), 14);
    b.setTransform(Mat4(1));
}

void makeBook(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, h = p.size.y, t = p.size.z;
    // One tenth of the thickness, but never under 0.002, so thin books still get visible covers.
    // The spine is the board at -X.
    const float board = std::max(0.002f, t * 0.1f);
    b.inherit();
    b.box({0, h * 0.5f, t * 0.5f - board * 0.5f}, {w, h, board});
    b.box({0, h * 0.5f, -t * 0.5f + board * 0.5f}, {w, h, board});
    b.box({-w * 0.5f + board * 0.5f, h * 0.5f, 0}, {board, h, t});
    b.look(Surface::Paper);
    // The pages stop a board's width short at top and bottom and 0.3 of one short of the open
    // edge, so the covers overhang. In thickness they sink slightly into both covers, which leaves
    // no slit.
    b.box({board * 0.5f, h * 0.5f, 0}, {w - board * 1.6f, h - board * 2, t - board * 1.9f});
}

void makeVase(Builder& b, const ShapeParameters& p) {
    const float r = p.size.x * 0.5f, h = p.size.y;
    b.setTransform(scale({1, 1, p.size.z / p.size.x}));
    b.inherit();
    // After the rim at h the profile turns back down inside, and that change of direction makes
    // the inner wall face the axis. It ends in a floor at 0.8 h, so the mouth looks open although
    // the vase isn't hollow below.
    b.lathe({{0, 0},
             {r * 0.5f, 0},
             {r * 0.55f, h * 0.05f},
             {r * 0.5f, h * 0.08f},
             {r * 0.85f, h * 0.25f},
             {r, h * 0.42f},
             {r * 0.85f, h * 0.6f},
             {r * 0.42f, h * 0.78f},
             {r * 0.4f, h * 0.88f},
             {r * 0.62f, h},
             {r * 0.52f, h},
             {r * 0.33f, h * 0.88f},
             {r * 0.33f, h * 0.8f},
             {0, h * 0.8f}},
            Vec3(0), 16);
    b.setTransform(Mat4(1));
}

void makeLootBag(Builder& b, const ShapeParameters& p) {
    const float r = p.size.x * 0.5f, h = p.size.y;
    b.setTransform(scale({1, 1, p.size.z / p.size.x}));
    b.inherit();
    // A sagging sack gathered at the neck, with a tuft above the tie.
    b.lathe({{0, 0},
             {r * 0.7f, h * 0.01f},
             {r * 0.95f, h * 0.12f},
             {r, h * 0.3f},
             {r * 0.85f, h * 0.52f},
             {r * 0.45f, h * 0.7f},
             {r * 0.16f, h * 0.78f},
             {r * 0.18f, h * 0.82f},
             {r * 0.36f, h * 0.95f},
             {r * 0.3f, h},
             {0, h * 0.97f}},
            Vec3(0), 12);
    b.look(Surface::Fabric, {0.45f, 0.35f, 0.2f, 1});
    // The tie covers radii from 0.13 r to 0.23 r, wrapping the neck, which is narrowest at 0.16 r
    // just below it.
    b.torus({0, h * 0.79f, 0}, r * 0.18f, r * 0.05f, 14, 6);
    b.setTransform(Mat4(1));
}

// --- furniture ------------------------------------------------------------------------------

void makeChest(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, h = p.size.y, d = p.size.z;
    // lidSquash fits the lid into the height left over. With h = 0.6 and d = 0.5, bodyH is 0.372,
    // lidR 0.25 and the squash 0.912, so the lid tops out at 0.372 + 0.25 * 0.912 = 0.6.
    const float bodyH = h * 0.62f, lidR = d * 0.5f, lidSquash = (h - bodyH) / lidR;
    b.inherit();
    b.box({0, bodyH * 0.5f, 0}, {w, bodyH, d});
    // The lid: a half cylinder along x, squashed to the remaining height.
    b.setTransform(translate({-w * 0.5f, bodyH, 0}) * scale({1, lidSquash, 1}) * rotateZ(-90));
    // This lathes a whole cylinder. Its lower half reaches 0.38 h down into a body 0.62 h high, so
    // just the upper half can be seen.
    b.lathe({{0, 0}, {lidR, 0}, {lidR, w}, {0, w}}, Vec3(0), 12);
    b.setTransform(Mat4(1));
    // Iron bands, a brass lock plate.
    b.look(Surface::Metal, {0.6f, 0.55f, 0.5f, 1});
    for (float x : {-w * 0.36f, w * 0.36f}) {
        b.box({x, bodyH * 0.5f, 0}, {0.04f, bodyH + 0.004f, d + 0.008f});
        b.setTransform(translate({x - 0.02f, bodyH, 0}) * scale({1, lidSquash, 1}) * rotateZ(-90));
        // The band over the lid is an open sleeve 0.004 outside it. It starts at x - 0.02 and is
        // 0.04 wide, which lines it up with the band round the body.
        b.lathe({{lidR + 0.004f, 0}, {lidR + 0.004f, 0.04f}}, Vec3(0), 12);
        b.setTransform(Mat4(1));
    }
    b.look(Surface::Brass);
    b.box({0, bodyH * 0.92f, d * 0.5f + 0.006f}, {0.08f, 0.1f, 0.012f});
    b.look(Surface::Void);
    b.box({0, bodyH * 0.88f, d * 0.5f + 0.0125f}, {0.01f, 0.025f, 0.002f});
}

void makeLamp(Builder& b, const ShapeParameters& p) {
    const float r = p.size.x * 0.5f, h = p.size.y;
    b.setTransform(scale({1, 1, p.size.z / p.size.x}));
    // Base and stem take the view's material (brass suits) but never glow.
    b.look(-1, Vec4(1), 0);
    b.lathe({{0, 0},
             {r * 0.5f, 0},
             {r * 0.52f, h * 0.03f},
             {r * 0.3f, h * 0.1f},
             {r * 0.1f, h * 0.14f},
             {0, h * 0.14f}},
            Vec3(0), 12);
    b.cylinder({0, h * 0.13f, 0}, r * 0.05f, h * 0.5f, 6);
    // The bulb glows fully with the view's emissive amount, the cloth shade faintly, both sides.
    b.look(Surface::Bulb, Vec4(1), 1);
    // Mostly hidden by its shade: a few facets do.
    b.ellipsoid({0, h * 0.66f, 0}, {r * 0.16f, r * 0.2f, r * 0.16f}, 5, 8);
    b.look(Surface::Fabric, {0.9f, 0.7f, 0.45f, 1}, 0.35f);
    const float low = h * 0.5f, high = h * 0.96f;
    // The shade is two open cones, since a lathed wall faces one way. This one is listed from the
    // bottom up and faces out.
    b.lathe({{r, low}, {r * 0.55f, high}}, Vec3(0), 14);
    b.look(Surface::Fabric, {0.9f, 0.7f, 0.45f, 1}, 0.6f);
    // Listed from the top down, so it faces the bulb; 2 percent less radius keeps it clear of the
    // outer cone, and it glows more strongly.
    b.lathe({{r * 0.55f * 0.98f, high}, {r * 0.98f, low}}, Vec3(0), 14);
    b.setTransform(Mat4(1));
}

void makeTable(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, h = p.size.y, d = p.size.z;
    // Limits for large tables, fractions for small ones: 1.2 by 0.75 by 0.8 gets a top of 0.05 and
    // legs of 0.07, while 0.4 by 0.5 by 0.4 gets 0.04 and 0.048.
    const float top = std::min(0.05f, h * 0.08f), leg = std::min(0.07f, std::min(w, d) * 0.12f);
    b.inherit();
    b.box({0, h - top * 0.5f, 0}, {w, top, d});
    // Apron under the top, legs in from the corners.
    const float apron = 0.09f;
    // The apron boards run between the centres of the legs, so their ends are buried in them. The
    // leg centres stand one leg width in from the edge, which lets the top overhang by half a leg.
    b.box({0, h - top - apron * 0.5f, d * 0.5f - leg}, {w - leg * 2, apron, 0.02f});
    b.box({0, h - top - apron * 0.5f, -d * 0.5f + leg}, {w - leg * 2, apron, 0.02f});
    b.box({w * 0.5f - leg, h - top - apron * 0.5f, 0}, {0.02f, apron, d - leg * 2});
    b.box({-w * 0.5f + leg, h - top - apron * 0.5f, 0}, {0.02f, apron, d - leg * 2});
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            Vec3 at{sx * (w * 0.5f - leg), 0, sz * (d * 0.5f - leg)};
            b.box(at + Vec3(0, (h - top) * 0.5f, 0), {leg, h - top, leg});
        }
}

void makeChair(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, h = p.size.y, d = p.size.z;
    const float seatY = h * 0.48f, seatT = 0.04f, leg = 0.04f;
    b.inherit();
    b.box({0, seatY - seatT * 0.5f, 0}, {w, seatT, d});
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            float legH = sz < 0 ? h : seatY - seatT;  // back legs rise into the backrest posts
            b.box({sx * (w * 0.5f - leg * 0.5f), legH * 0.5f, sz * (d * 0.5f - leg * 0.5f)},
                  {leg, legH, leg});
        }
    // Top rail and slats of the back, a stretcher low between the legs.
    const float backZ = -d * 0.5f + leg * 0.5f;
    b.box({0, h - 0.05f, backZ}, {w - leg, 0.08f, 0.025f});
    for (int i = -1; i <= 1; ++i)
        b.box({float(i) * w * 0.22f, (seatY + h) * 0.5f, backZ}, {0.035f, h - seatY - 0.1f, 0.02f});
    b.box({0, seatY * 0.3f, 0}, {w - leg, 0.025f, 0.025f});
}

void makeWardrobe(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, h = p.size.y, d = p.size.z;
    const float t = 0.025f, plinth = 0.08f, cornice = 0.07f;
    b.inherit();
    // Built from boards, so it is hollow: a hiding-place camera inside sees the inner walls and
    // the room through the gap between the doors.
    b.box({-w * 0.5f + t * 0.5f, h * 0.5f, 0}, {t, h, d});
    // Side boards run the full height and the cross boards fit between them at w - 2 * t, so they
    // butt instead of overlapping.
    b.box({w * 0.5f - t * 0.5f, h * 0.5f, 0}, {t, h, d});
    b.box({0, h * 0.5f, -d * 0.5f + t * 0.5f}, {w - 2 * t, h, t});
    b.box({0, plinth + t * 0.5f, 0}, {w - 2 * t, t, d});
    b.box({0, h - cornice - t * 0.5f, 0}, {w - 2 * t, t, d});
    b.box({0, plinth * 0.5f, d * 0.5f - 0.02f}, {w, plinth, 0.04f});
    b.box({0, h - cornice * 0.5f, 0.015f}, {w + 0.05f, cornice, d + 0.03f});
    // Two doors with a finger's gap, each with a raised panel and a brass handle.
    const float gap = 0.012f, doorW = (w - 2 * t - gap) * 0.5f, doorH = h - plinth - cornice - 0.01f;
    const float doorY = plinth + doorH * 0.5f + 0.005f, z = d * 0.5f - t * 0.5f;
    for (float side : {-1.0f, 1.0f}) {
        float cx = side * (gap * 0.5f + doorW * 0.5f);
        // Needed in the loop: the first door ends on brass, and the second would otherwise be
        // built in it.
        b.inherit();
        b.box({cx, doorY, z}, {doorW, doorH, t});
        b.box({cx, doorY + doorH * 0.18f, z + t * 0.5f + 0.005f}, {doorW - 0.12f, doorH * 0.5f, 0.01f});
        b.box({cx, doorY - doorH * 0.3f, z + t * 0.5f + 0.005f}, {doorW - 0.12f, doorH * 0.25f, 0.01f});
        b.look(Surface::Brass);
        b.ellipsoid({side * (gap * 0.5f + 0.04f), doorY, z + t * 0.5f + 0.015f}, {0.012f, 0.03f, 0.012f}, 6,
                    10);
    }
}

void makeBed(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, h = p.size.y, l = p.size.z;
    // These heights are fixed, so h changes the posts and end boards but not the lying height: the
    // mattress runs from 0.35 to 0.55 whatever the size.
    const float post = 0.07f, railY = 0.28f, railH = 0.14f, mattressH = 0.2f;
    const float mattressY = railY + railH * 0.5f;
    b.inherit();
    // Posts: tall at the head (-Z), low at the foot.
    for (float sx : {-1.0f, 1.0f}) {
        b.box({sx * (w * 0.5f - post * 0.5f), h * 0.5f, -l * 0.5f + post * 0.5f}, {post, h, post});
        b.box({sx * (w * 0.5f - post * 0.5f), h * 0.3f, l * 0.5f - post * 0.5f}, {post, h * 0.6f, post});
        b.box({sx * (w * 0.5f - post * 0.5f), railY, 0}, {post * 0.6f, railH, l - post * 2});
    }
    b.box({0, h * 0.62f, -l * 0.5f + post * 0.5f}, {w - post * 2, h * 0.55f, 0.03f});
    b.box({0, h * 0.38f, l * 0.5f - post * 0.5f}, {w - post * 2, h * 0.3f, 0.03f});
    b.box({0, railY - railH * 0.3f, 0}, {w - post * 2, 0.03f, l - post * 2});
    // Mattress, a stained pillow, a heavy blanket draped over the sides.
    const float mw = w - post * 2 - 0.01f, ml = l - post * 2 - 0.01f;
    b.look(Surface::Fabric, {0.95f, 0.9f, 0.8f, 1});
    b.box({0, mattressY + mattressH * 0.5f, 0}, {mw, mattressH, ml});
    b.look(Surface::Fabric, {1.1f, 1.05f, 0.95f, 1});
    b.ellipsoid({0, mattressY + mattressH + 0.05f, -ml * 0.5f + 0.22f}, {mw * 0.36f, 0.07f, 0.16f}, 8, 14);
    b.look(Surface::Fabric, {0.45f, 0.3f, 0.35f, 1});
    // The blanket covers the foot 64 percent of the mattress. For l = 2, ml is 1.85 and blanketL
    // 1.184, and the centre at 0.343 puts the far edge at 0.935, just past the mattress end at
    // 0.925.
    const float blanketL = ml * 0.64f, blanketZ = ml * 0.5f - blanketL * 0.5f + 0.01f;
    const float blanketTop = mattressY + mattressH + 0.03f;
    // The sheet lies between 0.54 and 0.58, sinking 0.01 into the mattress so no gap shows. The
    // side and foot pieces start just beyond the mattress and hang from 0.57 to 0.31.
    b.box({0, blanketTop - 0.02f, blanketZ}, {mw + 0.04f, 0.04f, blanketL});
    b.box({-mw * 0.5f - 0.02f, blanketTop - 0.14f, blanketZ}, {0.02f, 0.26f, blanketL});
    b.box({mw * 0.5f + 0.02f, blanketTop - 0.14f, blanketZ}, {0.02f, 0.26f, blanketL});
    b.box({0, blanketTop - 0.14f, blanketZ + blanketL * 0.5f + 0.01f}, {mw + 0.06f, 0.26f, 0.02f});
}

void makeStairs(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, rise = p.size.y, run = p.size.z;
    // Zero or negative steps means choose by height: a rise of 2.7 gives 15 steps of 0.18. The
    // minimum of 1 avoids a division by zero when the rise is very low.
    int steps = p.steps > 0 ? p.steps : std::max(1, int(std::lround(rise / 0.18f)));
    const float stepRise = rise / float(steps), stepRun = run / float(steps);
    b.inherit();
    for (int i = 0; i < steps; ++i) {
        // Each step is a solid block from the floor up to its tread, and the flight climbs towards
        // +Z. With rise 2.7, run 3 and 15 steps, the first is 0.18 high at z = -1.4 and the last
        // 2.7 high at 1.4.
        float top = stepRise * float(i + 1);
        float z = -run * 0.5f + stepRun * (float(i) + 0.5f);
        b.box({0, top * 0.5f, z}, {w, top, stepRun});
        // A nosing lip over the riser below.
        b.box({0, top - 0.015f, z - stepRun * 0.5f - 0.015f}, {w, 0.03f, 0.03f});
    }
}

// --- the figure -----------------------------------------------------------------------------

void makeFigureHead(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, h = p.size.y, d = p.size.z;
    // The skin never glows: an emissive amount on the head lights only the pinpoints in its eyes.
    const auto skin = [&b] { b.look(-1, Vec4(1), 0); };
    skin();
    b.cylinder({0, 0, -d * 0.05f}, w * 0.17f, h * 0.35f, 12);
    // A long skull and a narrow, jutting jaw.
    b.ellipsoid({0, h * 0.6f, -d * 0.02f}, {w * 0.48f, h * 0.4f, d * 0.48f}, 14, 20);
    b.ellipsoid({0, h * 0.32f, d * 0.08f}, {w * 0.36f, h * 0.28f, d * 0.4f}, 12, 18);
    // Brows that overhang the sockets so they sit in shadow.
    for (float s : {-1.0f, 1.0f})
        b.ellipsoid({s * w * 0.2f, h * 0.7f, d * 0.38f}, {w * 0.16f, h * 0.05f, d * 0.1f}, 6, 10);
    // Hollow eyes: deep black pits, with a pinpoint that glows when the view has an emissive amount.
    for (float side : {-1.0f, 1.0f}) {
        b.look(Surface::Void);
        b.ellipsoid({side * w * 0.2f, h * 0.6f, d * 0.4f}, {w * 0.145f, h * 0.105f, d * 0.1f}, 8, 12);
        b.look(Surface::Void, {1.0f, 0.9f, 0.75f, 1}, 1);
        b.ellipsoid({side * w * 0.2f, h * 0.59f, d * 0.485f}, {w * 0.014f, w * 0.014f, w * 0.008f}, 4, 8);
        skin();
    }
    // A grin far too wide, gaping in the middle and curling up towards the ears, lined with
    // long uneven teeth.
    auto smile = [&](float x) { return h * 0.31f + h * 0.1f * (x / (w * 0.32f)) * (x / (w * 0.32f)); };
    auto jawFront = [&](float x) {
        // Repeats the front curve of the jaw ellipsoid, half width 0.36 w and depth 0.4 d about
        // 0.08 d, so mouth and teeth follow the face. The clamp keeps the square root valid should
        // x go beyond the jaw.
        float q = 1 - (x / (w * 0.36f)) * (x / (w * 0.36f));
        return d * 0.08f + d * 0.4f * std::sqrt(std::max(0.05f, q));
    };
    b.look(Surface::Void);
    for (int i = -4; i <= 4; ++i) {
        float x = float(i) * w * 0.07f;
        // The opening shrinks from 0.085 h in the middle to 0.051 h at the ends. The nine pits are
        // 0.13 w wide but 0.07 w apart, so they merge into one mouth.
        float gape = h * (0.085f - 0.0085f * float(std::abs(i)));
        b.ellipsoid({x, smile(x), jawFront(x) - d * 0.05f}, {w * 0.065f, gape, d * 0.09f}, 6, 10);
    }
    b.look(Surface::Ceramic, {0.8f, 0.72f, 0.5f, 1}, 0);
    for (int i = -6; i <= 6; ++i) {
        float x = float(i) * w * 0.045f;
        float gape = h * (0.085f - 0.0085f * float(std::abs(i)) * 0.65f);
        // Adding 10 keeps the hash input positive for i = -6, and the 40 used for the lower row
        // gives it a different pattern.
        float len = gape * (0.45f + 0.35f * hash01(uint32_t(i + 10)));
        b.box({x, smile(x) + gape * 0.8f - len * 0.5f, jawFront(x) - d * 0.02f},
              {w * 0.024f, len, d * 0.025f});
        float x2 = x + w * 0.022f;
        float len2 = gape * (0.35f + 0.3f * hash01(uint32_t(i + 40)));
        // Upper teeth hang from 0.8 gape above the centre line and are at most 0.8 gape long;
        // lower ones rise from 0.8 gape below and reach 0.65 at most. The shift of about half a
        // spacing sets them between the upper ones.
        b.box({x2, smile(x2) - gape * 0.8f + len2 * 0.5f, jawFront(x2) - d * 0.025f},
              {w * 0.02f, len2, d * 0.025f});
    }
}

void makeFigureTorso(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, h = p.size.y, d = p.size.z;
    b.inherit();
    // The profile is in fractions of the width; scaling z by d / w turns them into the same
    // fractions of the depth.
    b.setTransform(scale({1, 1, d / w}));
    // Narrow hips, a pinched waist, a tall ribcage, sloping bony shoulders.
    b.lathe({{0, 0},
             {w * 0.3f, h * 0.02f},
             {w * 0.34f, h * 0.12f},
             {w * 0.25f, h * 0.38f},
             {w * 0.36f, h * 0.62f},
             {w * 0.42f, h * 0.8f},
             {w * 0.38f, h * 0.92f},
             {w * 0.16f, h * 0.98f},
             {0, h}},
            Vec3(0), 18);
    b.setTransform(Mat4(1));
    for (float s : {-1.0f, 1.0f})
        b.ellipsoid({s * w * 0.42f, h * 0.9f, 0}, {w * 0.12f, w * 0.1f, d * 0.28f}, 8, 12);
    // Ribs pressing through the skin at the front, knuckles of the spine at the back.
    for (int i = 0; i < 5; ++i) {
        float y = h * (0.56f + 0.07f * float(i));
        // The ribs barely break the surface: the lowest reaches 0.3 w + 0.035 w = 0.335 w, where
        // the body's radius is about 0.333 w.
        float rib = w * (0.3f + 0.02f * float(i));
        // An arc of 150 degrees centred on the front (+Z).
        b.setTransform(translate({0, y, 0}) * scale({1, 0.22f, d / w}) * rotateY(-15));
        b.torus(Vec3(0), rib, w * 0.035f, 20, 6, 150, 0, 360);
        b.setTransform(Mat4(1));
    }
    for (int i = 0; i < 8; ++i)
        b.ellipsoid({0, h * (0.2f + 0.09f * float(i)), -d * 0.42f}, {w * 0.04f, h * 0.025f, d * 0.08f}, 5, 8);
}

void makeFigureLimb(Builder& b, const ShapeParameters& p) {
    const float w = p.size.x, l = p.size.y;
    const float r = w * 0.5f;
    b.inherit();
    // The limb hangs down from the origin, so rotating it swings it about its upper joint. With
    // the fingers it reaches down to about -l.
    b.setTransform(scale({1, 1, p.size.z / p.size.x}));
    // From the hand up to the joint at y = 0: a thin forearm, a bony elbow, a long upper part.
    b.lathe({{0, -l * 0.86f},
             {r * 0.5f, -l * 0.86f},
             {r * 0.55f, -l * 0.8f},
             {r * 0.75f, -l * 0.56f},
             {r * 0.7f, -l * 0.5f},
             {r * 0.8f, -l * 0.44f},
             {r * 0.95f, -l * 0.2f},
             {r, -l * 0.05f},
             {r * 0.6f, 0},
             {0, 0.01f * l}},
            Vec3(0), 12);
    b.ellipsoid({0, -l * 0.49f, -r * 0.3f}, {r * 0.7f, r * 0.8f, r * 0.7f}, 6, 10);
    b.ellipsoid({0, -l * 0.885f, 0}, {r * 0.7f, l * 0.04f, r * 0.4f}, 6, 10);
    // Long fingers ending in points, spread a little.
    for (int i = 0; i < 4; ++i) {
        float x = (float(i) - 1.5f) * r * 0.36f;
        b.setTransform(scale({1, 1, p.size.z / p.size.x}) * translate({x, -l * 0.9f, r * 0.1f}) *
                       rotateZ((float(i) - 1.5f) * 6) * rotateX(180 - 8.0f * float(i % 2)));
        b.lathe({{r * 0.14f, 0}, {r * 0.12f, l * 0.05f}, {r * 0.07f, l * 0.09f}, {0, l * 0.1f}}, Vec3(0), 6);
    }
    b.setTransform(Mat4(1));
}

using ShapeMaker = void (*)(Builder&, const ShapeParameters&);
struct ShapeEntry {
    const char* name;
    ShapeMaker make;
};
// A shape becomes available by having a row here, and the order of the rows is the order
// shapeNames returns.
const ShapeEntry kShapes[] = {
    {"box", makeBox},
    {"cylinder", makeCylinder},
    {"triangle", makeTriangle},
    {"sphere", makeSphere},
    {"capsule", makeCapsule},
    {"plane", makePlane},
    {"door", makeDoor},
    {"door_frame", makeDoorFrame},
    {"padlock", makePadlock},
    {"bed", makeBed},
    {"glass_pane", makeGlassPane},
    {"glass_shard", makeGlassShard},
    {"key", makeKey},
    {"donut", makeDonut},
    {"bottle", makeBottle},
    {"can", makeCan},
    {"book", makeBook},
    {"vase", makeVase},
    {"loot_bag", makeLootBag},
    {"chest", makeChest},
    {"lamp", makeLamp},
    {"table", makeTable},
    {"chair", makeChair},
    {"wardrobe", makeWardrobe},
    {"figure_head", makeFigureHead},
    {"figure_torso", makeFigureTorso},
    {"figure_limb", makeFigureLimb},
    {"stairs", makeStairs},
};

// Exact, case-sensitive match by walking the table; null when there is no such shape.
const ShapeEntry* findShape(const std::string& name) {
    for (const auto& s : kShapes)
        if (name == s.name) return &s;
    return nullptr;
}

using CacheKey = std::tuple<std::string, float, float, float, int>;
// Built on first use and shared by shapeMesh and trimShapeCache. Sizes are compared exactly, so
// 1.0 and 1.0001 are separate entries, and a NaN size would break the map's ordering.
std::map<CacheKey, std::shared_ptr<const Mesh>>& cache() {
    static std::map<CacheKey, std::shared_ptr<const Mesh>> shapes;
    return shapes;
}

}  // namespace

// Returns false for an unknown name and leaves out as it was; on success out is replaced, not
// added to.
bool buildShape(const std::string& name, const ShapeParameters& parameters, Mesh& out) {
    const ShapeEntry* entry = findShape(name);
    if (!entry) return false;
    ShapeParameters p = parameters;
    // Zero or negative sizes would make degenerate geometry; keep every extent positive.
    p.size = glm::max(p.size, Vec3(0.001f));
    Builder b;
    entry->make(b, p);
    out = b.finish();
    return true;
}

std::shared_ptr<const Mesh> shapeMesh(const std::string& name, const ShapeParameters& parameters,
                                      std::string* error) {
    // The key holds the sizes as asked for, before clamping, so 0 and 0.001 are cached separately
    // although they give the same mesh.
    CacheKey key{name, parameters.size.x, parameters.size.y, parameters.size.z, parameters.steps};
    auto& shapes = cache();
    auto it = shapes.find(key);
    if (it != shapes.end()) return it->second;
    auto mesh = std::make_shared<Mesh>();
    // A failure isn't cached and gives null; error is written in this case alone and may be null
    // itself.
    if (!buildShape(name, parameters, *mesh)) {
        if (error) *error = "unknown shape \"" + name + "\"";
        return nullptr;
    }
    std::shared_ptr<const Mesh> shared = std::move(mesh);
    shapes.emplace(std::move(key), shared);
    return shared;
}

const std::vector<std::string>& shapeNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& s : kShapes) out.emplace_back(s.name);
        return out;
    }();
    return names;
}

bool isShapeName(const std::string& name) {
    return findShape(name) != nullptr;
}

void trimShapeCache() {
    auto& shapes = cache();
    // A use count of 1 means the cache is the last holder; meshes still held elsewhere stay. erase
    // returns the next entry, which keeps the loop valid while it removes. A trimmed shape is
    // built again when next asked for.
    for (auto it = shapes.begin(); it != shapes.end();)
        it = it->second.use_count() == 1 ? shapes.erase(it) : std::next(it);
}

}  // namespace hm
