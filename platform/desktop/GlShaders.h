#pragma once
#include <string>

namespace hm::shaders {

// GLSL ES 3.00 sources of the renderer's programs.
extern const char* const kSceneVertex;
// The fragment program of one surface (a Surface index): only that surface's detail, lit by
// exactly lights lights (0 to 4; the first two may be spots).
std::string sceneFragmentSource(int surface, int lights);
extern const char* const kDepthFragment;
extern const char* const kMapVertex;
extern const char* const kMapFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace hm::shaders
