#include "platform/physics/ShapeOverlap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hm {

namespace {

using D3 = glm::dvec3;

// Bullet works in floats and its answer wavers within rounding of touching; nearer than this
// (in metres, and a millionth of how far from the origin the shapes are) it is asked instead.
constexpr double kBand = 1e-4;
constexpr double kBandPerMetre = 1e-6;

// A shape as Bullet's convex tests see it: a core (a point, a segment or a box) grown by a margin.
struct Rounded {
    enum Kind { Segment, Box } kind = Segment;
    D3 origin{0};
    D3 axis[3];           // the pose's basis columns
    D3 end0{0}, end1{0};  // a segment's ends (equal for a sphere), in world space
    D3 half{0};           // a box's core half-size
    double margin = 0;
};

D3 toD3(const btVector3& v) {
    return D3(v.x(), v.y(), v.z());
}

bool unscaled(const btCollisionShape& s) {
    const btVector3& k = s.getLocalScaling();
    return k.x() == 1 && k.y() == 1 && k.z() == 1;
}

// The shapes with a closed form here; anything else (or scaled, or a box whose margin eats its
// core) is left to Bullet.
bool describe(const btCollisionShape& s, const btTransform& pose, Rounded& out) {
    if (!unscaled(s)) return false;
    out.origin = toD3(pose.getOrigin());
    for (int i = 0; i < 3; ++i) out.axis[i] = toD3(pose.getBasis().getColumn(i));
    out.margin = s.getMargin();
    switch (s.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            out.kind = Rounded::Segment;
            out.end0 = out.end1 = out.origin;
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(s);
            // The core is a bare segment only while the radius is all margin.
            if (c.getRadius() != c.getMargin() || c.getUpAxis() < 0 || c.getUpAxis() > 2) return false;
            const D3 along = out.axis[c.getUpAxis()] * double(c.getHalfHeight());
            out.kind = Rounded::Segment;
            out.end0 = out.origin - along;
            out.end1 = out.origin + along;
            return true;
        }
        case BOX_SHAPE_PROXYTYPE: {
            out.kind = Rounded::Box;
            out.half = toD3(static_cast<const btBoxShape&>(s).getHalfExtentsWithoutMargin());
            return out.half.x >= 0 && out.half.y >= 0 && out.half.z >= 0;
        }
        default:
            return false;
    }
}

D3 toBoxSpace(const Rounded& box, const D3& p) {
    const D3 r = p - box.origin;
    return D3(glm::dot(r, box.axis[0]), glm::dot(r, box.axis[1]), glm::dot(r, box.axis[2]));
}

// Squared distance from the segment p..q to the box of half-size `half` at the origin, axes
// aligned. Along the segment the squared distance is convex and quadratic between the points
// where it crosses a face plane, so the least of the pieces' minima is exact.
double segmentBoxDistance2(const D3& p, const D3& q, const D3& half) {
    const D3 d = q - p;
    double cuts[8];
    int n = 0;
    cuts[n++] = 0;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) continue;
        for (double side : {-half[i], half[i]}) {
            double t = (side - p[i]) / d[i];
            if (!(t > 0 && t < 1)) continue;
            int k = n++;
            for (; k > 0 && cuts[k - 1] > t; --k) cuts[k] = cuts[k - 1];  // kept in order
            cuts[k] = t;
        }
    }
    cuts[n++] = 1;
    double best = std::numeric_limits<double>::infinity();
    for (int k = 0; k + 1 < n; ++k) {
        const double lo = cuts[k], hi = cuts[k + 1], mid = 0.5 * (lo + hi);
        double a = 0, b = 0, c = 0;  // the piece is a t^2 + b t + c
        for (int i = 0; i < 3; ++i) {
            const double x = p[i] + mid * d[i];
            double e;
            if (x > half[i])
                e = p[i] - half[i];
            else if (x < -half[i])
                e = p[i] + half[i];
            else
                continue;
            a += d[i] * d[i];
            b += 2 * e * d[i];
            c += e * e;
        }
        const double t = a > 0 ? std::clamp(-b / (2 * a), lo, hi) : lo;
        best = std::min(best, (a * t + b) * t + c);
    }
    return std::max(0.0, best);
}

Overlap decide(double distance, double reach, double band) {
    if (distance < reach - band) return Overlap::Yes;
    if (distance > reach + band) return Overlap::No;
    return Overlap::Unsure;
}

Overlap segmentAgainstBox(const Rounded& seg, const Rounded& box, double band) {
    const double d2 = segmentBoxDistance2(toBoxSpace(box, seg.end0), toBoxSpace(box, seg.end1), box.half);
    return decide(std::sqrt(d2), seg.margin + box.margin, band);
}

// Two boxes by separating axes: apart when an axis parts the rounded shapes, overlapping when the
// cores meet (then they are in by both margins). Between the two Bullet decides.
Overlap boxAgainstBox(const Rounded& a, const Rounded& b, double band) {
    D3 axes[15];
    int n = 0;
    for (int i = 0; i < 3; ++i) axes[n++] = a.axis[i];
    for (int i = 0; i < 3; ++i) axes[n++] = b.axis[i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            D3 c = glm::cross(a.axis[i], b.axis[j]);
            double len = glm::length(c);
            // Parallel edges add no axis the faces do not already give.
            if (len > 1e-6) axes[n++] = c / len;
        }
    const D3 between = b.origin - a.origin;
    bool coresMeet = true;
    for (int k = 0; k < n; ++k) {
        const D3& l = axes[k];
        double ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += a.half[i] * std::fabs(glm::dot(a.axis[i], l));
            rb += b.half[i] * std::fabs(glm::dot(b.axis[i], l));
        }
        const double gap = std::fabs(glm::dot(between, l)) - ra - rb;
        if (gap - a.margin - b.margin > band) return Overlap::No;
        if (gap > 0) coresMeet = false;
    }
    return coresMeet ? Overlap::Yes : Overlap::Unsure;
}

}  // namespace

Overlap quickOverlap(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                     const btTransform& poseB, bool boxPairs) {
    Rounded ra, rb;
    if (!describe(a, poseA, ra) || !describe(b, poseB, rb)) return Overlap::Unsure;
    const double far = std::max({std::fabs(ra.origin.x), std::fabs(ra.origin.y), std::fabs(ra.origin.z),
                                 std::fabs(rb.origin.x), std::fabs(rb.origin.y), std::fabs(rb.origin.z)});
    const double band = kBand + kBandPerMetre * far;
    if (ra.kind == Rounded::Box && rb.kind == Rounded::Box)
        return boxPairs ? boxAgainstBox(ra, rb, band) : Overlap::Unsure;
    if (ra.kind == Rounded::Box) return segmentAgainstBox(rb, ra, band);
    if (rb.kind == Rounded::Box) return segmentAgainstBox(ra, rb, band);
    return Overlap::Unsure;  // spheres and capsules: Bullet has closed forms of its own
}

}  // namespace hm
