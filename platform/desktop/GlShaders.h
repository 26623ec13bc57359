#pragma once

namespace hm::shaders {

// GLSL ES 3.00 sources of the renderer's programs.
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kMapFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace hm::shaders
