/*
 * Answers the bot's questions about the level from what the interface, the scene and ray casts
 * show. attach must succeed first: it finds the player, view and interface, which are required,
 * and the music, enemy and minimap, which may be absent, then lists doors, beds and items. The
 * other methods read live state through those stored pointers, so a button or door is judged as it
 * is at the moment of the call. The pointers belong to the scene, so attach has to run again once
 * another scene is loaded.
 */
#include "bot/BotSenses.h"

#include <cmath>

#include "level_ui/SoundContr.h"
#include "level_ui/UIController.h"
#include "platform/anim/DoorSwing.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextLabel.h"
#include "player/FirstPersonController.h"
#include "world/DoorContrScript.h"
#include "world/EnemyControl.h"
#include "level_ui/MinimapCameraScript.h"

namespace hm {

namespace {

// Searches depth first, starting with the root itself. A removed object is passed over, but its
// children are still searched.
Object* findTagged(Object& root, const std::string& tag) {
    if (root.compareTag(tag) && !root.removed()) return &root;
    for (size_t i = 0; i < root.childCount(); ++i)
        if (Object* o = findTagged(*root.child(i), tag)) return o;
    return nullptr;
}

// World box of a box collider (its object may be turned by right angles or not at all).
void boxBounds(const BoxCollider& box, Vec3& centre, Vec3& half) {
    const Object& o = box.object();
    // The limits start inverted, so the first corner replaces both.
    Vec3 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 8; ++i) {
        const Vec3 h = box.size * 0.5f;
        // The three low bits of i pick the signs: i = 5 (binary 101) gives +x, -y, +z, and 0 to 7
        // covers all eight corners.
        const Vec3 corner = box.center + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        const Vec3 p = o.transformPoint(corner);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    centre = (lo + hi) * 0.5f;
    half = (hi - lo) * 0.5f;
}

}  // namespace

// A door without a swing counts as wide open, and moving() reports it as still.
float DoorSight::openFraction() const { return swing ? swing->openFraction() : 1.0f; }
bool DoorSight::moving() const { return swing && swing->isMoving(); }
Object* DoorSight::padlock() const { return leaf ? findTagged(*leaf, "Lock") : nullptr; }
bool DoorSight::padlocked() const { return padlock() != nullptr; }

// Without a box collider the aim falls back to a point 1 m above the leaf's position, or above the
// gap's middle when there is no leaf.
Vec3 DoorSight::leafCentre() const {
    if (!leaf) return middle + Vec3(0, 1.0f, 0);
    if (auto* box = leaf->getComponent<BoxCollider>()) return leaf->transformPoint(box->center);
    return leaf->position() + Vec3(0, 1.0f, 0);
}

// The leaf's width runs along its local x axis, with the hinge at the negative end. Both points
// are dropped to the height of the gap's middle. Without a box they coincide there, so callers
// must cope with a line of zero length.
void DoorSight::leafLine(Vec3& hinge, Vec3& edge) const {
    if (auto* box = leaf ? leaf->getComponent<BoxCollider>() : nullptr) {
        const Vec3 half(box->size.x * 0.5f, 0, 0);
        hinge = leaf->transformPoint(box->center - half);
        edge = leaf->transformPoint(box->center + half);
    } else {
        hinge = edge = middle;
    }
    hinge.y = edge.y = middle.y;
}

bool BotSenses::attach(Engine& engine, std::string& error) {
    engine_ = &engine;
    Scene* scene = engine.scene();
    // The comma operator stores the message first and then returns false; the failures below use
    // the same form.
    if (!scene) return error = "no scene is loaded", false;
    auto* controller = scene->findComponent<FirstPersonController>();
    if (!controller) return error = "no player in this scene", false;
    player_ = &controller->object();
    mover_ = player_->getComponent<CapsuleMover>();
    camera_ = controller->m_Camera ? &controller->m_Camera->object() : nullptr;
    Object* canvas = scene->find("Canvas");
    ui_ = canvas ? canvas->getComponent<UIController>() : nullptr;
    if (!mover_ || !camera_ || !ui_) return error = "the level has no player body, view or interface", false;
    music_ = player_->getComponentInChildren<SoundContr>(true);

    auto* enemy = scene->findComponent<EnemyControl>();
    enemy_ = enemy ? &enemy->object() : nullptr;
    if (enemy_) {
        auto* steps = enemy_->getComponent<AudioSource>();
        hearing_ = steps ? steps->maxDistance : 0;
    }
    // A half size of 0, from a missing map or a camera that is not orthographic, switches off the
    // minimap test in enemyKnown.
    if (auto* map = scene->findComponent<MinimapCameraScript>()) {
        if (auto* cam = map->object().getComponent<Camera>()) mapHalfSize_ = cam->orthographic ? cam->orthographicSize : 0;
    }
    // What stops a look: walls, floors, shut doors and furniture; not loose things, glass or marks.
    sightMask_ = ~layers::mask({"IgnoreRaycast", "Enemy", "EnemyTrigger", "Items", "Glass", "Shards", "Minimap", "Player"});

    doors_.clear();
    for (DoorContrScript* d : scene->findComponents<DoorContrScript>(true)) {
        DoorSight s;
        s.leaf = &d->object();
        s.swing = s.leaf->getComponent<DoorSwing>();
        // A leaf without a parent serves as its own doorway.
        s.doorway = s.leaf->parent() ? s.leaf->parent() : s.leaf;
        s.middle = s.doorway->position();
        Vec3 across = s.doorway->forward();
        across.y = 0;
        // A forward vector that is almost vertical has no usable horizontal part; normalizing it
        // would divide by nearly zero, so +Z stands in.
        s.across = glm::length(across) > 1e-4f ? glm::normalize(across) : Vec3(0, 0, 1);
        if (auto* box = s.leaf->getComponent<BoxCollider>()) s.width = box->size.x;
        doors_.push_back(s);
    }
    beds_.clear();
    for (Object* bed : scene->findAll("Bed")) {
        auto* box = bed->getComponent<BoxCollider>();
        // The hiding volume is a trigger box; beds with a solid box or none are left out.
        if (!box || !box->isTrigger) continue;
        BedSight b;
        b.bed = bed;
        boxBounds(*box, b.centre, b.half);
        beds_.push_back(b);
    }
    items_ = scene->findAllWithTag("Pick");
    return true;
}

Vec3 BotSenses::feet() const { return player_->position(); }
Vec3 BotSenses::eye() const { return camera_->position(); }

// The arguments are x then z, so facing -X gives -90; results lie between -180 and 180. Yaw comes
// from the body, while pitch comes from the camera.
float BotSenses::yaw() const {
    const Vec3 f = player_->forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

float BotSenses::pitch() const {
    const Vec3 f = camera_->forward();
    // Rounding can push a unit vector's y slightly past 1, where asin would return NaN; the clamp
    // prevents that.
    return glm::degrees(std::asin(std::clamp(f.y, -1.0f, 1.0f)));
}

float BotSenses::capsuleRadius() const { return mover_->radius; }

// Being active in the hierarchy matters: a button inside a closed panel is not on offer, even if
// it is itself switched on. Null counts as not shown.
bool BotSenses::shown(const Object* o) const { return o && !o->removed() && o->activeInHierarchy(); }
bool BotSenses::hideOffered() const { return shown(ui_->hideButton); }
bool BotSenses::hidden() const { return shown(ui_->unhideButton); }
bool BotSenses::doorOffered() const { return shown(ui_->doorButton); }
bool BotSenses::lockOffered() const { return shown(ui_->lockButton); }
bool BotSenses::activateOffered() const { return shown(ui_->activateButton); }
bool BotSenses::deactivateOffered() const { return shown(ui_->deactivateButton); }
bool BotSenses::wonShown() const { return shown(ui_->winWindow); }
bool BotSenses::lostShown() const { return shown(ui_->gameOverWindow); }

bool BotSenses::chaseMusic() const {
    if (!music_ || !music_->musicSource) return false;
    // The test for catchClip keeps a missing chase clip from matching a source that has no clip
    // either.
    return music_->musicSource->isPlaying() && music_->catchClip && music_->musicSource->clip == music_->catchClip;
}

bool BotSenses::pickOffered() const { return ui_->pickButton && shown(&ui_->pickButton->object()); }
bool BotSenses::holding() const { return ui_->dropButton && shown(&ui_->dropButton->object()); }

float BotSenses::throwPowerShown() const {
    // The -1 sets a bar that is not shown apart from one that shows no power yet.
    if (!ui_->throwPowerSlider || !shown(&ui_->throwPowerSlider->object())) return -1.0f;
    return ui_->throwPowerSlider->value();
}

Object* BotSenses::heldItem() const {
    if (!holding()) return nullptr;
    // An item counts as held when the player is among its ancestors at any depth, so it may hang
    // on the camera or a hand object.
    for (Object* item : items_)
        for (const Object* o = item->parent(); o; o = o->parent())
            if (o == player_) return item;
    return nullptr;
}

float BotSenses::gravity() const {
    PhysicsWorld* world = PhysicsWorld::of(*engine_);
    // The world's y is negative for a downward pull, so the sign is flipped: -9.81 becomes 9.81.
    return world ? -world->gravity().y : 9.81f;
}

int BotSenses::donuts() const {
    if (!shown(ui_->donutButton) || !ui_->donutCountText) return 0;
    // atoi gives 0 for a label that does not start with a number.
    return std::atoi(ui_->donutCountText->text.c_str());
}

float BotSenses::staminaShown() const {
    if (!shown(ui_->staminaBar) || !ui_->staminaSlider) return 1.0f;
    return ui_->staminaSlider->value();
}

std::string BotSenses::taskText() const {
    // The tasks window comes first, and the first label found wins, even with empty text. A panel
    // is skipped when it is missing or removed, not when it is closed.
    for (Object* panel : {ui_->tasksWindow, ui_->startPanel}) {
        if (!panel || panel->removed()) continue;
        if (Object* line = panel->findPath("Task"))
            if (auto* label = line->getComponent<TextLabel>()) return label->text;
    }
    return {};
}

Object* BotSenses::present(const std::string& name) const {
    Scene* scene = engine_->scene();
    Object* o = scene ? scene->find(name) : nullptr;
    return o && !o->removed() && o->activeInHierarchy() ? o : nullptr;
}

// The result points into doors_, so another attach makes it invalid.
const DoorSight* BotSenses::doorOfLeaf(const Object* leaf) const {
    for (const DoorSight& d : doors_)
        if (d.leaf == leaf) return &d;
    return nullptr;
}

bool BotSenses::clearLine(const Vec3& from, const Vec3& to) const {
    PhysicsWorld* world = PhysicsWorld::of(*engine_);
    if (!world) return true;
    const Vec3 d = to - from;
    const float length = glm::length(d);
    // Points less than 1 mm apart count as clear, which also avoids dividing by a length of zero
    // below.
    if (length < 1e-3f) return true;
    auto hit = world->raycast(from, d / length, length, sightMask_, player_);
    // A hit in the last 5 cm is taken as the target's own surface: over 4 m, a hit at 3.97 m
    // leaves the line clear and one at 3.90 m blocks it.
    return !hit || hit->distance >= length - 0.05f;
}

bool BotSenses::noWallBetween(const Vec3& from, const Vec3& to) const {
    PhysicsWorld* world = PhysicsWorld::of(*engine_);
    if (!world) return true;
    const Vec3 d = to - from;
    const float length = glm::length(d);
    if (length < 1e-3f) return true;
    auto hit = world->raycast(from, d / length, length, layers::mask({"Walls"}), player_);
    // Unlike clearLine, there is no tolerance at the far end, so a hit right before the target
    // still counts as a wall.
    return !hit;
}

// Tries the map, then the footsteps, then the view, leaving the costlier ray cast for last. The
// map test is a square that ignores height: with a half size of 10, an enemy 8 m off in x and 9 m
// in z is known, though about 12 m away. The position is written only when the answer is true.
bool BotSenses::enemyKnown(Vec3& where) const {
    if (!enemy_ || enemy_->removed() || !enemy_->activeInHierarchy()) return false;
    const Vec3 e = enemy_->position();
    const Vec3 me = feet();
    // The minimap, centred on the player, shows the mark on this storey and a floor marker on another.
    if (mapHalfSize_ > 0 && std::abs(e.x - me.x) <= mapHalfSize_ && std::abs(e.z - me.z) <= mapHalfSize_)
        return where = e, true;
    // Walls do not matter for hearing; only a playing step sound and the distance count.
    if (auto* steps = enemy_->getComponent<AudioSource>(); steps && steps->isPlaying() && glm::distance(e, me) < hearing_)
        return where = e, true;
    // In view: in front of the camera, nothing in between.
    const Vec3 chest = e + Vec3(0, 1.2f, 0);
    // The view test aims 1.2 m above the enemy's position, so low furniture in front of its feet
    // need not hide it.
    const Vec3 toIt = chest - eye();
    // A dot product above 0.5 means within 60 degrees of the view's centre, a round cone and not
    // the exact screen edges. This cheap test runs before the ray cast.
    if (glm::dot(glm::normalize(toIt), camera_->forward()) > 0.5f && clearLine(eye(), chest)) return where = e, true;
    return false;
}

}  // namespace hm
