/*
 * Builds the one house of a scene from its TOML table. house() reads a plan, turns it into
 * geometry and makes the objects: merged meshes and box colliders for the storeys and flights, a
 * trigger zone per storey, then the doors and windows in their gaps. HouseParts carries what these
 * steps share and points into geometry that lives only as long as house() runs. fit() records the
 * doors it places in fittedDoors_, and checkDoorsInDoorways() reports the doors that are not
 * covered by that record, so it has to run after the house is built.
 */
#include "content/NavigationGeometry.h"
#include "content/SceneBuild.h"
#include "content/StaticGeometry.h"
#include "content/TomlRead.h"
#include "platform/render/MeshView.h"
#include "platform/render/Shapes.h"

namespace hm::scene_build {

using namespace toml_read;

namespace {

// What the house is made of in the registry: one box collider per solid piece and per floor zone.
constexpr const char* kColliderType = "BoxCollider";
constexpr const char* kColliderSize = "size";
constexpr const char* kColliderTrigger = "isTrigger";
// A door template: the part that swings carries the door's controller; a locked door's says so
// in its field, and a padlock hangs on that part by the handle, on one face or the other.
constexpr const char* kDoorLeaf = "Door";
constexpr const char* kDoorType = "DoorContrScript";
constexpr const char* kDoorUnlocked = "isUnlocked";
constexpr const char* kPadlockTemplate = "padlock";
constexpr Vec3 kPadlockSpot{0.8f, 1.0f, 0.055f};

// Piece kinds named for the objects that hold them.
const char* pieceName(PieceKind k) {
    switch (k) {
        case PieceKind::Wall:
            return "Wall";
        case PieceKind::Skirting:
            return "Skirting";
        case PieceKind::Threshold:
            return "Threshold";
        case PieceKind::Floor:
            return "Floor";
        case PieceKind::Ceiling:
            return "Ceiling";
        case PieceKind::Step:
            return "Step";
        case PieceKind::Railing:
            return "Railing";
        case PieceKind::Band:
            return "Band";
        case PieceKind::Fill:
            return "Fill";
    }
    return "Piece";
}

// One drawn mesh of pieces, leaving out the faces buried in the house's other pieces.
void addPieceView(Object& o, const std::string& material, const std::vector<const HousePiece*>& pieces,
                  const std::vector<const HousePiece*>& houseSolids) {
    auto mesh = std::make_shared<Mesh>();
    for (auto* p : pieces) appendPieceFaces(*p, *mesh, houseSolids);
    mesh->vertices.shrink_to_fit();  // kept for the scene's life: no growing room
    mesh->indices.shrink_to_fit();
    // Bounds are taken from the finished vertices, so this has to follow the last appended face.
    mesh->computeBounds();
    auto* v = o.addComponent<MeshView>();
    v->material = material;
    v->isStatic = true;
    v->setMesh(std::move(mesh));
}

}  // namespace

// What the steps of building one house share.
struct Build::HouseParts {
    std::string file;
    int line = 0;
    const TypeInfo* collider = nullptr;
    const FieldInfo* size = nullptr;
    const FieldInfo* trigger = nullptr;
    Object* root = nullptr;
    StaticGeometry* soup = nullptr;
    int walls = -1, ground = -1, looks = -1;
    // Both lists point at pieces inside the HouseGeometry of house(), so its vectors must not grow
    // or move once these are filled.
    std::vector<const HousePiece*> solids;  // every solid of the house
    std::vector<const HousePiece*> hiders;  // and the looks-only pieces a face can be buried in too

    // Needs collider, size and trigger to be set; house() gives up before making any object if one
    // of them is missing.
    void box(Object& o, const Vec3& extent, bool isTrigger) const {
        Component* c = o.attach(collider->create());
        std::string why;
        size->set(*c, Value(extent), why);
        trigger->set(*c, Value(isTrigger), why);
    }
    // What is walked on goes to the ground layer and the rest to the walls: a Step gets ground, a
    // Railing gets walls.
    int layerOf(PieceKind k) const {
        return k == PieceKind::Floor || k == PieceKind::Threshold || k == PieceKind::Step ? ground : walls;
    }
};

void Build::house(const toml::table& t, const std::string& file) {
    int line = int(t.source().begin.line);
    // The mark is set before the plan is read, so a second house is reported even when the first
    // one turned out to be faulty.
    if (houseSeen_) {
        error(file, line,
              "a scene has one house; the first is at " + houseOrigin_.file + ":" +
                  std::to_string(houseOrigin_.line));
        return;
    }
    houseSeen_ = true;
    houseOrigin_ = {file, line};
    HousePlan plan;
    // Reading and geometry both come before the first object is made, so a plan that fails in
    // either leaves no half-built house in the scene.
    if (!readHousePlan(t, file, plan, diagnostics_)) return;
    HouseGeometry geometry;
    if (!buildHouseGeometry(plan, geometry, diagnostics_)) return;

    HouseParts parts;
    parts.file = file;
    parts.line = line;
    // Looked up once for the whole house, as box() uses all three for every collider.
    parts.collider = registry_.find(kColliderType);
    parts.size = parts.collider ? parts.collider->field(kColliderSize) : nullptr;
    parts.trigger = parts.collider ? parts.collider->field(kColliderTrigger) : nullptr;
    if (!parts.collider || !parts.size || !parts.trigger) {
        error(file, line,
              std::string("the house is made of ") + kColliderType + " components (with fields " +
                  kColliderSize + " and " + kColliderTrigger + "), and that type is not registered");
        return;
    }
    parts.root = make(plan.name, nullptr, file, line);
    parts.soup = parts.root->addComponent<StaticGeometry>();
    addHouseNavigation(*parts.root);
    parts.walls = layers::index("Walls");
    parts.ground = layers::index("Ground");
    // Only rays for the eye meet the pieces that close the hollow between storeys: no collider, and
    // a layer of their own, so the renderer keeps them out of the walls' blocks and the lamps it
    // picks for those stay as they were.
    parts.looks = layers::index("IgnoreRaycast");
    // Gathered over the whole house before anything is drawn, because a face may be buried in a
    // piece of another storey or flight. The two tests are separate, so a storey's piece can be in
    // either list, in both or in neither; a flight's solids go into both.
    for (auto& storey : geometry.storeys)
        for (auto& p : storey.pieces) {
            if (isSolid(p.kind)) parts.solids.push_back(&p);
            if (hidesFaces(p.kind)) parts.hiders.push_back(&p);
        }
    for (auto& flight : geometry.flights)
        for (auto& p : flight.pieces)
            if (isSolid(p.kind)) parts.solids.push_back(&p), parts.hiders.push_back(&p);

    for (auto& storey : geometry.storeys) houseStorey(storey, parts);
    for (auto& flight : geometry.flights) houseFlight(flight, parts);
    floorZones(plan, geometry, parts);
    for (auto& storey : geometry.storeys)
        for (auto& fitting : storey.fittings) fit(fitting, file);
}

void Build::houseStorey(const StoreyGeometry& storey, const HouseParts& parts) {
    // Neither this object nor the ones under it down to the pieces are moved here, so the pieces'
    // centers count from the house's root.
    Object* so = make(storey.name, parts.root, parts.file, parts.line);
    // Merged per material, so a storey draws in a handful of calls. The rooms' pieces keep every
    // face the solids leave; those closing the hollow above lose the ones buried in each other too.
    struct Group {
        const char* name;
        std::vector<PieceKind> kinds;
        int layer;
        const std::vector<const HousePiece*>& hiders;
    };
    const Group groups[] = {{"Walls", {PieceKind::Wall}, parts.walls, parts.solids},
                            {"Skirting", {PieceKind::Skirting}, parts.walls, parts.solids},
                            {"Floor", {PieceKind::Floor, PieceKind::Threshold}, parts.ground, parts.solids},
                            {"Ceiling", {PieceKind::Ceiling}, parts.walls, parts.solids},
                            {"Band", {PieceKind::Band}, parts.looks, parts.hiders},
                            {"Fill", {PieceKind::Fill}, parts.looks, parts.hiders}};
    for (auto& g : groups) {
        // Taken by kind, so a kind that is missing from the table above is not drawn for a storey,
        // though it still gets a collider if it is solid.
        std::vector<const HousePiece*> pieces;
        for (auto& p : storey.pieces)
            if (std::find(g.kinds.begin(), g.kinds.end(), p.kind) != g.kinds.end()) pieces.push_back(&p);
        // A storey without pieces of a group gets no empty object for it.
        if (pieces.empty()) continue;
        Object* vo = make(g.name, so, parts.file, parts.line);
        vo->setLayer(g.layer);
        // The whole mesh takes the material of its first piece, so only kinds that share a
        // material belong in one group.
        addPieceView(*vo, materialOf(pieces.front()->kind), pieces, g.hiders);
    }
    Object* colliders = make("Colliders", so, parts.file, parts.line);
    houseSolids(*colliders, storey.pieces, parts);
}

// Unlike a storey, a flight is one object that holds both the drawn mesh and, as its children, the
// colliders. All its pieces are drawn with the material of a step.
void Build::houseFlight(const FlightGeometry& flight, const HouseParts& parts) {
    Object* fo = make(flight.name, parts.root, parts.file, parts.line);
    fo->setLayer(parts.ground);
    std::vector<const HousePiece*> pieces;
    for (auto& p : flight.pieces) pieces.push_back(&p);
    if (!pieces.empty()) addPieceView(*fo, materialOf(PieceKind::Step), pieces, parts.solids);
    houseSolids(*fo, flight.pieces, parts);
}

// Each solid piece becomes an object with its own box, because a box collider takes its place and
// turn from the object that holds it.
void Build::houseSolids(Object& parent, const std::vector<HousePiece>& pieces, const HouseParts& parts) {
    for (auto& p : pieces) {
        if (!isSolid(p.kind)) continue;
        Object* c = make(pieceName(p.kind), &parent, parts.file, parts.line);
        c->setLayer(parts.layerOf(p.kind));
        c->setLocalPosition(p.center);
        c->setLocalRotation(p.rotation());
        parts.box(*c, p.size, false);
        // The same pieces go as triangles into the geometry shared by the whole house, so the
        // colliders and those triangles describe the same solids.
        appendPieceTriangles(p, parts.soup->vertices, parts.soup->indices);
    }
}

void Build::floorZones(const HousePlan& plan, const HouseGeometry& geometry, const HouseParts& parts) {
    // The count is compared at the top of each round, so the storey on which a problem first shows
    // is finished or left, and no further zone is made.
    const size_t problemsBefore = diagnostics_.count();
    for (auto& storey : geometry.storeys) {
        // A mistake in the zone data shows on every storey; say it once.
        if (diagnostics_.count() != problemsBefore) break;
        Object* zone =
            make("FloorZone" + std::to_string(storey.number), parts.root, parts.file, plan.floorZoneLine);
        int triggers = layers::index("Triggers");
        if (triggers >= 0) zone->setLayer(triggers);
        zone->setLocalPosition(storey.zoneCenter);
        // The trigger box is there even when the plan has no zone data; the data only adds to a
        // zone that already works as a volume.
        parts.box(*zone, storey.zoneSize, true);
        if (!plan.floorZone) continue;
        apply(*zone, *plan.floorZone, parts.file, true, true);
        if (plan.zoneStoreyField.empty()) continue;
        if (!zoneStoreyNumber(*zone, plan, storey.number, parts.file)) break;
    }
}

// The setting names a component and a field with a dot between: "FloorScript.storey" gives the
// type FloorScript and the field storey, which then receives the storey's number. False tells
// floorZones() to stop.
bool Build::zoneStoreyNumber(Object& zone, const HousePlan& plan, int storeyNumber, const std::string& file) {
    size_t dot = plan.zoneStoreyField.find('.');
    std::string typeName = plan.zoneStoreyField.substr(0, dot);
    std::string fieldName = plan.zoneStoreyField.substr(dot + 1);
    const TypeInfo* type = registry_.find(typeName);
    Component* c = type ? zone.findComponent(typeName) : nullptr;
    // Needs plan.floorZone to be set; floorZones() calls this only when it is.
    int fieldLine = lineOfKey(*plan.floorZone, "storey_field");
    // The zone data may have added the component already, and then that one gets the number.
    // Otherwise it is added here, and an unknown type is reported by addComponent().
    if (!c) c = addComponent(zone, typeName, file, fieldLine, type);
    if (!c) return false;
    const FieldInfo* field = type->field(fieldName);
    std::string why;
    if (!field) {
        error(file, fieldLine, typeName + " has no field \"" + fieldName + "\"");
        return false;
    }
    if (!field->set(*c, Value(storeyNumber), why)) {
        error(file, fieldLine, typeName + "." + fieldName + " does not take a storey number");
        return false;
    }
    return true;
}

// Places one template in its gap. It is made without a parent, so the position and yaw are the
// scene's own and not relative to the house's root.
void Build::fit(const FittingPlacement& placed, const std::string& file) {
    const FittingPlan& plan = placed.gap->fitting;
    Object* o = instantiate(plan.templateName, nullptr, file, plan.line);
    if (!o) return;
    // Later messages about this object then point to its entry in the house plan.
    origins_[o] = {file, plan.line};
    if (!plan.name.empty()) o->setName(plan.name);
    o->setLocalPosition(placed.position);
    o->setLocalEulerDegrees(Vec3(0, placed.yawDegrees, 0));
    // A window is finished once it is placed; the rest concerns doors.
    if (placed.gap->window) return;
    Object* leaf = o->findPath(kDoorLeaf);
    Component* door = leaf ? leaf->findComponent(kDoorType) : nullptr;
    const TypeInfo* type = registry_.find(kDoorType);
    const FieldInfo* unlocked = type ? type->field(kDoorUnlocked) : nullptr;
    if (!door || !unlocked) {
        error(file, plan.line,
              "template \"" + plan.templateName + "\" is no door: it needs a part \"" + kDoorLeaf +
                  "\" with " + kDoorType);
        return;
    }
    // Holds the template's root, not the swinging part; checkDoorsInDoorways() gets here by
    // walking up from that part.
    fittedDoors_.insert(o);
    std::string why;
    // Written only for a locked door, so any other door keeps the value its template gave it.
    if (plan.locked) unlocked->set(*door, Value(false), why);
    // Zero means no padlock. A side of 1 puts it at z 0.055 and a side of -1 at z -0.055, and as a
    // child of the swinging part it moves with the door.
    if (placed.padlockSide != 0) {
        Object* padlock = instantiate(kPadlockTemplate, leaf, file, plan.line);
        if (!padlock) return;
        origins_[padlock] = {file, plan.line};
        padlock->setLocalPosition(Vec3(kPadlockSpot.x, kPadlockSpot.y, kPadlockSpot.z * placed.padlockSide));
    }
}

void Build::checkDoorsInDoorways() {
    // origins_ is keyed by object, an order that says nothing about the files, so a copy is sorted
    // by file and line to report the doors in reading order.
    std::vector<std::pair<Object*, Origin>> made(origins_.begin(), origins_.end());
    std::sort(made.begin(), made.end(), [](auto& a, auto& b) {
        return std::tie(a.second.file, a.second.line) < std::tie(b.second.file, b.second.line);
    });
    std::set<const Object*> reported;
    for (auto& [o, origin] : made) {
        if (!o->findComponent(kDoorType)) continue;
        const Object* root = o;
        bool fitted = false;
        // Goes all the way to the top, as it needs two answers: whether any object on the way was
        // fitted, and which root the door belongs to.
        for (const Object* a = o; a; a = a->parent()) {
            fitted = fitted || fittedDoors_.count(a) != 0;
            root = a;
        }
        // The root is entered in reported only if the door is not fitted, and a root with two
        // loose doors in it is named once.
        if (fitted || !reported.insert(root).second) continue;
        // The root's own origin is preferred, because that is the object the message names; the
        // door part's origin stands in when the root has none.
        auto it = origins_.find(const_cast<Object*>(root));
        const Origin& where = it != origins_.end() ? it->second : origin;
        error(where.file, where.line,
              "door \"" + root->name() +
                  "\" stands in no doorway: give it to one in the house, doors = [{ at = [x, z], door = \"" +
                  root->name() + "\", into = \"ROOM\" }]");
    }
}

}  // namespace hm::scene_build
