#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Mesh.h"

namespace hm {

// Parameters of a procedural shape. size is in metres, per shape as listed below.
struct ShapeParameters {
    Vec3 size{1, 1, 1};
    int steps = 0;  // stairs only: number of steps; 0 makes about one per 18 cm of rise
};

// The shape library: every mesh a house holds, made by code.
//
// Placement: the plain solids ("box", "cylinder", "sphere", "capsule", "plane") are centred on the
// origin like colliders. Everything else stands on y = 0, centred in x and z, front towards +Z,
// except "figure_limb", which hangs down from y = 0 (its shoulder or hip) so it swings there.
//
//   box         size = full extents
//   cylinder    x = diameter, y = height (z stretches the section)
//   sphere      size = diameters
//   capsule     x = diameter, y = full height
//   plane       x by z, facing +Y
//   door        x = width, y = height, z = thickness: frame-and-panel leaf, knobs both sides
//   door_frame  x, y = the opening, z = wall thickness: jambs, head and casing around it
//   padlock     body and shackle in x, y, z
//   bed         x = width, y = headboard height, z = length: frame, mattress, pillow, blanket
//   glass_pane  x = width, y = height, z = thickness
//   glass_shard a jagged flat piece lying on the floor: x, z spread, y thickness
//   key         lying flat: x = bow width, y = thickness, z = length (bow towards -Z)
//   donut       x, z = diameter, y = height: dough, icing, sprinkles
//   bottle, can, vase, lamp, loot_bag, chest, book, table, chair, wardrobe: overall extents
//   figure_head, figure_torso, figure_limb: the enemy's parts, overall extents
//   stairs      x = width, y = total rise, z = total run; steps climb towards +Z
//
// Parts that are the shape's body take the view's material (suggested: wood for furniture, doors
// and stairs; metal or brass for cans and keys; glass for panes, shards and bottles; ceramic for
// vases; fabric for bags; skin for the figure); the other parts carry their own surfaces (a bed's
// mattress, a lamp's bulb and shade, a padlock's shackle), so one view draws the whole piece.

// The named shape at these parameters, made once and shared; nullptr with a message in error when
// the name is unknown.
std::shared_ptr<const Mesh> shapeMesh(const std::string& name, const ShapeParameters& parameters,
                                      std::string* error = nullptr);
// Builds the shape anew (no cache); false when the name is unknown.
bool buildShape(const std::string& name, const ShapeParameters& parameters, Mesh& out);
const std::vector<std::string>& shapeNames();
bool isShapeName(const std::string& name);
// Forgets cached shapes nobody holds any more.
void trimShapeCache();

}  // namespace hm
