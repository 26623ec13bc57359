#pragma once

namespace hm {

class Camera;
class Light;
class Object;
class Scene;

// What the demo room gives back for looking around and testing.
struct DemoRoom {
    Camera* playerCamera = nullptr;    // standing by the far wall, torch on
    Camera* wardrobeCamera = nullptr;  // peeking out between the wardrobe's doors
    Camera* minimapCamera = nullptr;   // top-down, into the "minimap" texture
    Light* torch = nullptr;
    Light* lamp = nullptr;
    Object* figure = nullptr;  // the thing in the corridor
};

// A bedroom built in code, for looking at the renderer before the content builder gives real
// houses: papered walls over a wooden floor, a door ajar onto a dark corridor where something
// tall waits, a bed, a wardrobe to hide in, a bedside lamp, a window with a broken pane, and the
// small things a level scatters about (key, padlock, donut, bottle, can, books, a loot bag).
// Walls, floor and furniture are static; items are not.
DemoRoom buildDemoRoom(Scene& scene);

}  // namespace hm
