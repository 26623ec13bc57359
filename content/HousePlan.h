#pragma once
#include <toml++/toml.h>

#include <string>
#include <vector>

#include "content/ContentDiagnostics.h"
#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

namespace hm {

// A house as written in a level file: storeys as floor plans on the X-Z plane (Vec2 is x, z),
// stairs between them. Lengths in metres; heights are world Y.

struct HouseSettings {
    float wallThickness = 0.15f;
    float doorWidth = 1.0f;  // 0.9 m leaves a 0.35 m navigation agent too little room to rely on
    float doorHeight = 2.1f;
    float floorThickness = 0.2f;    // slab under each storey's walking surface
    float ceilingThickness = 0.1f;  // slab above each storey's rooms
    float skirtingHeight = 0.1f;
    float skirtingDepth = 0.015f;
    float riser = 0.18f;  // wanted step height; the flight divides its rise evenly near this
    float tread = 0.28f;  // step depth
    float railingHeight = 0.9f;
    float railingThickness = 0.05f;
};

struct RoomPlan {
    std::string name;
    std::vector<Vec2> outline;  // corners in order, without repeating the first
    float wallThickness = 0;
    int line = 0;
};

struct WallPlan {
    std::vector<Vec2> path;
    float thickness = 0;
    bool freeEnds = false;  // a partition that may stop in the middle of a room
    int line = 0;
};

// What fills a gap: a door in a doorway, a pane in a window. Made from a template and placed
// by the builder in the gap's middle, turned along its wall, so nothing else says where it is.
struct FittingPlan {
    std::string templateName;  // empty: the gap stays open
    std::string name;          // the object's name; empty keeps the template's
    std::string into;          // doors: the room the leaf swings into
    bool locked = false;       // doors: the player cannot open it
    std::string padlock;       // doors: the room whose side a padlock hangs on (locks the door)
    int line = 0;
};

// A doorway (a gap with a lintel above) or a window (a gap with a sill and a lintel).
struct GapPlan {
    Vec2 at{0};  // a point on the wall's centre line, the middle of the gap
    float width = 0;
    float bottom = 0;  // above the floor; 0 for doorways
    float top = 0;
    bool window = false;
    FittingPlan fitting;
    int line = 0;
};

struct RectPlan {
    Vec2 min{0}, max{0};
    int line = 0;
};

struct StoreyPlan {
    int number = 0;
    std::string name;
    float floor = 0;   // height of the walking surface
    float height = 0;  // floor to ceiling
    std::vector<RoomPlan> rooms;
    std::vector<WallPlan> walls;
    std::vector<GapPlan> gaps;
    std::vector<RectPlan> openings;  // holes in this storey's floor (and the ceiling under it)
    int line = 0;
};

// A straight flight of steps from one storey up to another.
struct FlightPlan {
    int from = 0, to = 0;  // storey numbers
    Vec2 foot{0};          // middle of the first step's front edge, on the lower floor
    Vec2 direction{0, 1};  // unit, along X or Z: the way up
    float width = 1.0f;
    bool railing = true;  // around the stairwell on the upper floor
    int line = 0;
};

struct HousePlan {
    std::string file;
    int line = 0;
    std::string name = "House";
    HouseSettings settings;
    std::vector<StoreyPlan> storeys;
    std::vector<FlightPlan> flights;
    // Object data added to every storey's floor-zone trigger, and the "Type.field" that gets the
    // storey number. Points into the parsed file, which outlives the build.
    const toml::table* floorZone = nullptr;
    std::string zoneStoreyField;
    int floorZoneLine = 0;

    const StoreyPlan* storey(int number) const;
};

// Reads the [house] table; every problem goes to diagnostics. False when any was found.
bool readHousePlan(const toml::table& house, const std::string& file, HousePlan& plan,
                   ContentDiagnostics& diagnostics);

// Band and Fill close the hollow between a storey's ceiling and the slab above where a stairwell
// or an opening shows it: a band along the walls beside it, a rim of fill over the ceiling round
// it. Like the skirting they are only looks.
enum class PieceKind { Wall, Skirting, Threshold, Floor, Ceiling, Step, Railing, Band, Fill };

// One solid box of the house. Its own frame: X along the piece (a wall's length), Y up,
// Z across (a wall's thickness), turned by yaw about Y.
struct HousePiece {
    PieceKind kind = PieceKind::Wall;
    Vec3 center{0};
    Vec3 size{1};
    float yawRadians = 0;

    Quat rotation() const { return glm::angleAxis(yawRadians, kUp); }
};

// A door or a pane where the plan puts it: on the floor (doors) or the sill (panes) in the gap's
// middle, its X along the wall; a door is turned so its leaf swings into its room (towards its
// own -Z), a pane so its X runs along the wall.
struct FittingPlacement {
    const GapPlan* gap = nullptr;
    Vec3 position{0};
    float yawDegrees = 0;
    float padlockSide = 0;  // doors with a padlock: the local Z (+1 or -1) of its face
};

struct StoreyGeometry {
    int number = 0;
    std::string name;
    std::vector<HousePiece> pieces;
    std::vector<FittingPlacement> fittings;
    Vec3 zoneCenter{0}, zoneSize{0};  // the floor-zone trigger box
};

struct FlightGeometry {
    std::string name;
    int steps = 0;  // risers, including the last one up to the upper floor
    float riser = 0;
    std::vector<HousePiece> pieces;
};

struct HouseGeometry {
    std::vector<StoreyGeometry> storeys;
    std::vector<FlightGeometry> flights;
};

// Turns a plan into boxes: walls cut by their doorways and windows, skirting on the room side,
// floors and ceilings with their openings, steps and railings. Checks what only the assembled
// plan shows (walls ending in mid-air, gaps off any wall, stairs landing nowhere).
bool buildHouseGeometry(const HousePlan& plan, HouseGeometry& geometry, ContentDiagnostics& diagnostics);

const char* materialOf(PieceKind kind);
bool isSolid(PieceKind kind);  // collides and is walked on or around (skirting, bands, fills are only looks)
bool hidesFaces(PieceKind kind);  // opaque through: a face inside it is never seen (all but skirting)

// The six faces of a piece, with outward normals and counter-clockwise winding seen from outside,
// texture coordinates in metres of world position so patterns run on across pieces.
// Faces that lie inside one of solids (other pieces of the house that hide faces) are left out.
void appendPieceFaces(const HousePiece& piece, Mesh& mesh, const std::vector<const HousePiece*>& solids = {});
// The same faces as a triangle soup for the navigation mesh.
void appendPieceTriangles(const HousePiece& piece, std::vector<Vec3>& vertices, std::vector<int>& indices);

}  // namespace hm
