/*
 * Turns the parsed TOML table of a house into a HousePlan, checking the settings on the way and
 * reporting problems with their line. readHousePlan reads the house-wide settings first, because
 * rooms, walls and doors start from them, then the storeys with their contents, then the stairs.
 * The read functions share one Reader, which passes errors on to the diagnostics and remembers
 * that there was one. An error does not end the whole reading, so one run can report several
 * mistakes. After a failure the plan may be partly filled, so its content counts only when
 * readHousePlan returns true.
 */
#include "content/HousePlan.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "content/HousePlanMath.h"
#include "content/TomlRead.h"

namespace hm {

using namespace toml_read;
using namespace house_math;

namespace {

// ---- Reading -------------------------------------------------------------------------------------

class Reader {
  public:
    Reader(const std::string& file, ContentDiagnostics& diagnostics)
        : file_(file), diagnostics_(diagnostics) {}

    bool ok() const { return ok_; }
    // Problems must be reported through here rather than straight to the diagnostics, because this
    // also clears ok_, which becomes the result of readHousePlan. Nothing sets ok_ back to true.
    void error(int line, std::string text) {
        diagnostics_.error(file_, line, std::move(text));
        ok_ = false;
    }

    // Reports each unknown key at the line of its value and carries on, so a misspelt setting is
    // not silently ignored. The known list is separate from the code that reads the keys: a new
    // setting has to be added in both places.
    void onlyKeys(const toml::table& t, std::initializer_list<std::string_view> known,
                  const std::string& what) {
        for (auto&& [k, v] : t) {
            if (std::find(known.begin(), known.end(), k.str()) != known.end()) continue;
            std::string list;
            for (auto name : known) list += (list.empty() ? "" : ", ") + std::string(name);
            error(lineOf(v), what + " has no setting \"" + std::string(k.str()) + "\" (known: " + list + ")");
        }
    }

    // A number setting; absent keeps the default (or is an error when required).
    void number(const toml::table& t, std::string_view key, float& out, const std::string& what,
                bool required = false, bool positive = true) {
        const toml::node* n = t.get(key);
        if (!n) {
            if (required) error(int(t.source().begin.line), what + " needs \"" + std::string(key) + "\"");
            return;
        }
        // The value goes into a local first, so a wrong type or a rejected value leaves the
        // caller's default in out.
        float v;
        if (!toml_read::number(*n, v)) {
            error(lineOf(*n), what + ": \"" + std::string(key) + "\" must be a number, not " + describe(*n));
            return;
        }
        // Zero is refused along with negative values; callers for which zero or less makes sense
        // pass positive = false.
        if (positive && v <= 0) {
            error(lineOf(*n), what + ": \"" + std::string(key) + "\" must be above zero");
            return;
        }
        out = v;
    }

    // An absent key is no error and leaves out as it was, so callers put the default there
    // beforehand. A value of another type is reported and also leaves the default.
    void text(const toml::table& t, std::string_view key, std::string& out, const std::string& what) {
        if (const toml::node* n = t.get(key)) {
            if (auto* s = n->as_string())
                out = s->get();
            else
                error(lineOf(*n),
                      what + ": \"" + std::string(key) + "\" must be a text, not " + describe(*n));
        }
    }

    void flag(const toml::table& t, std::string_view key, bool& out, const std::string& what) {
        if (const toml::node* n = t.get(key)) {
            if (auto* b = n->as_boolean())
                out = b->get();
            else
                error(lineOf(*n),
                      what + ": \"" + std::string(key) + "\" must be true or false, not " + describe(*n));
        }
    }

    bool point(const toml::node& n, Vec2& out, const std::string& what) {
        if (toml_read::point(n, out)) return true;
        error(lineOf(n), what + " must be a point [x, z], not " + describe(n));
        return false;
    }

    // [x0, z0, x1, z1] -> a rectangle with min < max.
    bool rect(const toml::node& n, RectPlan& out, const std::string& what) {
        auto* a = n.as_array();
        float v[4];
        // The order of these tests matters: the list must exist and hold exactly four entries
        // before any of them is fetched and dereferenced.
        if (!a || a->size() != 4 || !toml_read::number(*a->get(0), v[0]) ||
            !toml_read::number(*a->get(1), v[1]) || !toml_read::number(*a->get(2), v[2]) ||
            !toml_read::number(*a->get(3), v[3])) {
            error(lineOf(n), what + " must be a rectangle [x0, z0, x1, z1], not " + describe(n));
            return false;
        }
        // Any two opposite corners will do: [4, 3, 0, 0] becomes min (0, 0) and max (4, 3). The y
        // of a Vec2 holds the z coordinate here.
        out.min = {std::min(v[0], v[2]), std::min(v[1], v[3])};
        out.max = {std::max(v[0], v[2]), std::max(v[1], v[3])};
        out.line = lineOf(n);
        // By now out is already filled, so callers must go by the return value and not use the
        // rectangle after false.
        if (out.max.x - out.min.x < kSame || out.max.y - out.min.y < kSame) {
            error(lineOf(n), what + " has no area");
            return false;
        }
        return true;
    }

    // A list whose entries are tables (or, where shorthand is allowed, bare values).
    const toml::array* list(const toml::table& t, std::string_view key, const std::string& what) {
        // Null means either that the key is absent, which is fine, or that it is not a list, which
        // has been reported. Callers simply skip both; the entries themselves are left for the
        // caller to check.
        const toml::node* n = t.get(key);
        if (!n) return nullptr;
        if (auto* a = n->as_array()) return a;
        error(lineOf(*n), what + ": \"" + std::string(key) + "\" must be a list, not " + describe(*n));
        return nullptr;
    }

  private:
    const std::string& file_;
    ContentDiagnostics& diagnostics_;
    bool ok_ = true;
};

// Adds the room to the storey only once its shape has passed the checks; the early returns drop it
// after reporting.
void readRoom(Reader& r, const toml::node& node, const HouseSettings& s, StoreyPlan& storey) {
    RoomPlan room;
    room.line = lineOf(node);
    room.wallThickness = s.wallThickness;
    auto* t = node.as_table();
    if (!t) {
        r.error(room.line, "a room must be a table such as { name = \"Hall\", rect = [0, 0, 4, 3] }, not " +
                               describe(node));
        return;
    }
    // The name is read before the other settings so that the messages after it can say which room
    // they mean.
    r.text(*t, "name", room.name, "room");
    std::string what = room.name.empty() ? "room" : "room \"" + room.name + "\"";
    r.onlyKeys(*t, {"name", "rect", "outline", "wall_thickness"}, what);
    r.number(*t, "wall_thickness", room.wallThickness, what);
    const toml::node* rect = t->get("rect");
    const toml::node* outline = t->get("outline");
    if (rect && outline) {
        r.error(room.line, what + " has both \"rect\" and \"outline\"; give one");
        return;
    }
    if (rect) {
        RectPlan box;
        if (!r.rect(*rect, box, what + "'s rect")) return;
        // Gives the four corners in order around the box, without repeating the first: [0, 0, 4,
        // 3] becomes (0, 0), (4, 0), (4, 3), (0, 3). An outline ends up in the same open form
        // below.
        room.outline = {box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}};
        storey.rooms.push_back(std::move(room));
        return;
    }
    if (!outline) {
        r.error(room.line, what + " needs \"rect\" or \"outline\"");
        return;
    }
    auto* corners = outline->as_array();
    if (!corners) {
        r.error(lineOf(*outline), what + "'s outline must be a list of points, not " + describe(*outline));
        return;
    }
    std::vector<Vec2> points;
    for (auto& c : *corners) {
        Vec2 p;
        if (!r.point(c, p, what + "'s corner")) return;
        points.push_back(p);
    }
    int line = lineOf(*outline);
    // Must come before the closing test, since front() and back() are not allowed on an empty
    // vector.
    if (points.empty()) {
        r.error(line, what + "'s outline has no corners");
        return;
    }
    if (!samePoint(points.front(), points.back())) {
        r.error(line, what + "'s outline does not close: it ends at " + format(points.back()) +
                          " but starts at " + format(points.front()) +
                          " (repeat the first corner at the end)");
        return;
    }
    // Five points are four corners plus the repeated first one, the least that can enclose an area
    // with edges along X and Z.
    if (points.size() < 5) {
        r.error(line, what + "'s outline needs at least four corners");
        return;
    }
    // The repeated corner has done its work once the outline is known to close. Left in, it would
    // make an edge of no length and be reported as a repeated corner below.
    points.pop_back();
    for (size_t i = 0; i < points.size(); ++i) {
        // The remainder joins the last corner to the first, so the closing edge is checked too:
        // with four corners, i = 3 is paired with corner 0.
        Vec2 a = points[i], b = points[(i + 1) % points.size()];
        if (samePoint(a, b)) {
            r.error(line, what + "'s outline repeats the corner " + format(a));
            return;
        }
        // Floors are cut into rectangles, so room outlines follow the X and Z axes.
        if (std::abs(a.x - b.x) > kSame && std::abs(a.y - b.y) > kSame) {
            r.error(line, what + "'s edge from " + format(a) + " to " + format(b) +
                              " is slanted; room outlines run along X and Z (use a wall for a slanted one)");
            return;
        }
    }
    room.outline = std::move(points);
    storey.rooms.push_back(std::move(room));
}

void readWall(Reader& r, const toml::node& node, const HouseSettings& s, StoreyPlan& storey) {
    WallPlan wall;
    wall.line = lineOf(node);
    wall.thickness = s.wallThickness;
    auto* t = node.as_table();
    if (!t) {
        r.error(wall.line,
                "a wall must be a table such as { path = [[0, 0], [4, 0]] }, not " + describe(node));
        return;
    }
    r.onlyKeys(*t, {"path", "thickness", "free"}, "wall");
    r.number(*t, "thickness", wall.thickness, "wall");
    r.flag(*t, "free", wall.freeEnds, "wall");
    const toml::node* path = t->get("path");
    // A missing path, one that is not a list and one with fewer than two points share one message;
    // only the line differs, as a missing path has none of its own.
    auto* points = path ? path->as_array() : nullptr;
    if (!points || points->size() < 2) {
        r.error(path ? lineOf(*path) : wall.line, "a wall needs a \"path\" of at least two points");
        return;
    }
    for (auto& p : *points) {
        Vec2 v;
        if (!r.point(p, v, "a wall's point")) return;
        // Only neighbouring points are compared, which rules out pieces of no length. A path may
        // still return to its start, as in [0, 0], [4, 0], [4, 3], [0, 0].
        if (!wall.path.empty() && samePoint(wall.path.back(), v)) {
            r.error(lineOf(p), "a wall's path repeats the point " + format(v));
            return;
        }
        wall.path.push_back(v);
    }
    storey.walls.push_back(std::move(wall));
}

// Doors and windows share this function; the window flag picks the defaults, the allowed keys and
// the fitting settings. Door sizes come from the house settings, window sizes are fixed here.
void readGap(Reader& r, const toml::node& node, const HouseSettings& s, bool window, StoreyPlan& storey) {
    GapPlan gap;
    gap.window = window;
    gap.line = lineOf(node);
    gap.width = window ? 1.0f : s.doorWidth;
    gap.bottom = window ? 0.9f : 0.0f;
    gap.top = window ? 2.0f : s.doorHeight;
    const char* what = window ? "window" : "door";
    if (node.is_array()) {  // a bare point: a doorway of the default size
        // The result can be ignored: a bad point has been reported, which already makes the whole
        // reading fail.
        r.point(node, gap.at, what);
        storey.gaps.push_back(gap);
        return;
    }
    auto* t = node.as_table();
    if (!t) {
        r.error(gap.line,
                std::string(what) + " must be a point [x, z] or a table with \"at\", not " + describe(node));
        return;
    }
    if (window)
        r.onlyKeys(*t, {"at", "width", "sill", "top", "glass"}, what);
    else
        r.onlyKeys(*t, {"at", "width", "height", "door", "template", "into", "locked", "padlock"}, what);
    const toml::node* at = t->get("at");
    if (!at) {
        r.error(gap.line, std::string(what) + " needs \"at\", a point on its wall");
        return;
    }
    if (!r.point(*at, gap.at, std::string(what) + "'s \"at\"")) return;
    r.number(*t, "width", gap.width, what);
    if (window) {
        // Zero is let through because a sill may lie on the floor; negative values are caught by
        // the range test below.
        r.number(*t, "sill", gap.bottom, what, false, false);
        r.number(*t, "top", gap.top, what);
        // Tested after both values are read, because either may be a default: top = 0.8 alone
        // fails against the default sill of 0.9.
        if (gap.bottom < 0 || gap.bottom >= gap.top) {
            r.error(gap.line, "window's sill must be at or above the floor and below its top");
            return;
        }
    } else {
        r.number(*t, "height", gap.top, what);
    }
    FittingPlan& f = gap.fitting;
    f.line = gap.line;
    if (window) {
        r.text(*t, "glass", f.templateName, what);
    } else {
        r.text(*t, "door", f.name, what);
        // A named door starts with the template "door", which an explicit "template" then
        // replaces. Without a name the template stays empty, so this must run between the two
        // reads.
        f.templateName = f.name.empty() ? "" : "door";
        r.text(*t, "template", f.templateName, what);
        r.text(*t, "into", f.into, what);
        r.flag(*t, "locked", f.locked, what);
        r.text(*t, "padlock", f.padlock, what);
        // A padlock implies a locked door, even if the table says locked = false.
        if (!f.padlock.empty()) f.locked = true;
        // Asks the table whether the keys are present rather than looking at the values read, so
        // even locked = false is reported on a doorway without a door.
        if (f.name.empty() && (t->get("template") || t->get("into") || t->get("locked") || t->get("padlock")))
            r.error(gap.line,
                    "a doorway's template, into, locked and padlock belong to its door: name it with "
                    "door = \"...\"");
        else if (!f.name.empty() && f.into.empty())
            r.error(gap.line, "door \"" + f.name + "\" needs into = \"ROOM\", the room it swings into");
    }
    storey.gaps.push_back(gap);
}

void readStorey(Reader& r, const toml::node& node, const HouseSettings& s, size_t index, HousePlan& plan) {
    StoreyPlan storey;
    storey.line = lineOf(node);
    // Without a "number" a storey is numbered by its place in the list, starting at 1.
    storey.number = int(index) + 1;
    auto* t = node.as_table();
    if (!t) {
        r.error(storey.line, "a storey must be a table ([[house.storey]]), not " + describe(node));
        return;
    }
    if (const toml::node* n = t->get("number")) {
        if (!integer(*n, storey.number)) r.error(lineOf(*n), "storey \"number\" must be a whole number");
    }
    // Built after the number is read, so the messages and the default name use the number given in
    // the file.
    std::string what = "storey " + std::to_string(storey.number);
    r.onlyKeys(*t, {"number", "name", "floor", "height", "rooms", "walls", "doors", "windows", "openings"},
               what);
    storey.name = "Storey" + std::to_string(storey.number);
    r.text(*t, "name", storey.name, what);
    // The floor is required but may be zero or negative, as for a cellar; the height must be above
    // zero.
    r.number(*t, "floor", storey.floor, what, true, false);
    r.number(*t, "height", storey.height, what, true);
    if (auto* rooms = r.list(*t, "rooms", what))
        for (auto& room : *rooms) readRoom(r, room, s, storey);
    // Rooms that were rejected do not count, so a storey whose rooms all failed gets this message
    // on top of theirs.
    if (storey.rooms.empty()) r.error(storey.line, what + " has no rooms; its floor comes from them");
    if (auto* walls = r.list(*t, "walls", what))
        for (auto& wall : *walls) readWall(r, wall, s, storey);
    if (auto* doors = r.list(*t, "doors", what))
        for (auto& door : *doors) readGap(r, door, s, false, storey);
    if (auto* windows = r.list(*t, "windows", what))
        for (auto& window : *windows) readGap(r, window, s, true, storey);
    if (auto* openings = r.list(*t, "openings", what))
        for (auto& opening : *openings) {
            RectPlan hole;
            if (r.rect(opening, hole, what + "'s opening")) storey.openings.push_back(hole);
        }
    // Checked once the doors and windows are all read. kSame lets a gap reach exactly to the top
    // of the walls despite rounding.
    for (auto& gap : storey.gaps)
        if (gap.top > storey.height + kSame)
            r.error(gap.line, std::string(gap.window ? "window" : "door") + " is taller than " + what +
                                  "'s walls (" + std::to_string(storey.height) + " m)");
    // The storey is kept even after errors inside it, so its number still takes part in the search
    // for duplicates.
    plan.storeys.push_back(std::move(storey));
}

void readFlight(Reader& r, const toml::node& node, HousePlan& plan) {
    FlightPlan flight;
    flight.line = lineOf(node);
    auto* t = node.as_table();
    if (!t) {
        r.error(flight.line, "stairs must be a table ([[house.stairs]]), not " + describe(node));
        return;
    }
    r.onlyKeys(*t, {"from", "to", "foot", "direction", "width", "railing"}, "stairs");
    // Each key is paired with the address of the field it fills, so both ends of the stairs go
    // through the same check.
    for (auto [key, out] : {std::pair{"from", &flight.from}, std::pair{"to", &flight.to}}) {
        const toml::node* n = t->get(key);
        if (!n || !integer(*n, *out))
            r.error(n ? lineOf(*n) : flight.line,
                    std::string("stairs need \"") + key + "\", a storey number");
    }
    if (const toml::node* foot = t->get("foot"))
        r.point(*foot, flight.foot, "stairs' \"foot\"");
    else
        r.error(flight.line, "stairs need \"foot\", the point [x, z] where the first step starts");
    std::string direction;
    r.text(*t, "direction", direction, "stairs");
    // The direction becomes a unit vector along one axis, with z in the second component. A
    // missing direction leaves the text empty and ends in the error below.
    if (direction == "+x" || direction == "x")
        flight.direction = {1, 0};
    else if (direction == "-x")
        flight.direction = {-1, 0};
    else if (direction == "+z" || direction == "z")
        flight.direction = {0, 1};
    else if (direction == "-z")
        flight.direction = {0, -1};
    else
        r.error(lineOfKey(*t, "direction"),
                "stairs need \"direction\": \"+x\", \"-x\", \"+z\" or \"-z\"" +
                    (direction.empty() ? std::string() : ", not \"" + direction + "\""));
    r.number(*t, "width", flight.width, "stairs");
    r.flag(*t, "railing", flight.railing, "stairs");
    plan.flights.push_back(flight);
}

}  // namespace

// Looks a storey up by its number, not its place in the list, and returns null if there is none.
// The pointer leads into storeys, so it must not be kept across changes to that list.
const StoreyPlan* HousePlan::storey(int number) const {
    for (auto& s : storeys)
        if (s.number == number) return &s;
    return nullptr;
}

bool readHousePlan(const toml::table& house, const std::string& file, HousePlan& plan,
                   ContentDiagnostics& diagnostics) {
    Reader r(file, diagnostics);
    plan.file = file;
    plan.line = int(house.source().begin.line);
    r.onlyKeys(house,
               {"name", "wall_thickness", "door_width", "door_height", "floor_thickness", "ceiling_thickness",
                "floor_zone", "storey", "stairs"},
               "the house");
    // A reference into the plan, so the reads below fill plan.settings directly. They must come
    // before the storeys, which copy these values as their defaults.
    HouseSettings& s = plan.settings;
    r.text(house, "name", plan.name, "the house");
    r.number(house, "wall_thickness", s.wallThickness, "the house");
    r.number(house, "door_width", s.doorWidth, "the house");
    r.number(house, "door_height", s.doorHeight, "the house");
    r.number(house, "floor_thickness", s.floorThickness, "the house");
    r.number(house, "ceiling_thickness", s.ceilingThickness, "the house");

    if (const toml::node* zone = house.get("floor_zone")) {
        plan.floorZoneLine = lineOf(*zone);
        // This points into the parsed table instead of copying it, so the TOML document must live
        // as long as floorZone is used.
        plan.floorZone = zone->as_table();
        if (!plan.floorZone) {
            r.error(lineOf(*zone), "floor_zone must be a table, not " + describe(*zone));
        } else if (const toml::node* field = plan.floorZone->get("storey_field")) {
            auto* text = field->as_string();
            std::string value = text ? text->get() : std::string();
            // A value that is not a text becomes empty and fails the first test, which also keeps
            // front() and back() from being called on an empty string. "Tag.storey" passes;
            // ".storey" and "Tag." do not.
            if (value.find('.') == std::string::npos || value.front() == '.' || value.back() == '.')
                r.error(lineOf(*field), "storey_field must name a component field as \"Type.field\"");
            else
                plan.zoneStoreyField = value;
        }
    }

    auto* storeys = r.list(house, "storey", "the house");
    if (!storeys || storeys->empty()) r.error(plan.line, "the house has no storeys ([[house.storey]])");
    if (storeys)
        for (size_t i = 0; i < storeys->size(); ++i) readStorey(r, *storeys->get(i), s, i, plan);
    // Compares each storey with those before it and reports the later one. Given and default
    // numbers can clash: if the first storey says number = 2 and the second gives none, both are
    // 2.
    for (size_t i = 0; i < plan.storeys.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (plan.storeys[i].number == plan.storeys[j].number)
                r.error(plan.storeys[i].line,
                        "two storeys are numbered " + std::to_string(plan.storeys[i].number));

    if (auto* flights = r.list(house, "stairs", "the house"))
        for (auto& f : *flights) readFlight(r, f, plan);
    return r.ok();
}

}  // namespace hm
