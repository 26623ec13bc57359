#pragma once
#include <array>
#include <string>

#include "platform/core/Math.h"

namespace hm::shaders {

// GLSL ES 3.00 sources of the renderer's programs.
extern const char* const kSceneVertex;
// Surfaces whose detail differs only in constants share a program (each program costs the driver
// a megabyte or two): the surface whose program draws this one (a Surface index).
int programSurface(int surface);
// The constants a shared program takes for the surface it draws, as its uLook uniform.
inline constexpr int kLookSlots = 12;
std::array<Vec4, kLookSlots> lookConstants(int surface);
// Whether the program that draws this surface draws others too, and so takes uLook.
bool sharesProgram(int surface);
// The fragment program that draws a surface (a Surface index): only its detail, or its family's,
// lit by exactly lights lights (0 to 4), of which the first spots (0 to 2) may be spots.
std::string sceneFragmentSource(int surface, int lights, int spots = 1);
extern const char* const kDepthFragment;
extern const char* const kMapVertex;
extern const char* const kMapFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kUiCompositeVertex;
extern const char* const kUiCompositeFragment;

}  // namespace hm::shaders
