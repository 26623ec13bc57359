# The browser build: the game for WebAssembly and WebGL 2, configured by tools/web-build through
# emcmake. The libraries come from build-web/deps/prefix (tools/web-deps); the content, the font and
# the page go into build-web/hushmoor.{html,js,wasm,data}.
set(HM_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web/deps/prefix" CACHE PATH "libraries built for the browser")
if(NOT EXISTS "${HM_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "No browser libraries in ${HM_WEB_DEPS}: run tools/web-deps (./web.sh does)")
endif()

# The toolchain's clang 14 finds the coroutine types in std::experimental and says so each time.
set(HM_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-deprecated-experimental-coroutine)
set(HM_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(NOT EXISTS ${HM_FONT})
  message(FATAL_ERROR "${HM_FONT} is missing (tools/install-deps installs fonts-dejavu-core)")
endif()

# The version and layout every program carries; a page has no install layout to find.
set(HM_DATA_FROM_PROGRAMS "")
set(HM_HELPERS_FROM_PROGRAMS "")
configure_file(platform/app/BuildInfo.cpp.in ${CMAKE_BINARY_DIR}/generated/BuildInfo.cpp @ONLY)

file(GLOB_RECURSE HM_ENGINE_SOURCES CONFIGURE_DEPENDS platform/*.cpp)
# Requests go through the browser's fetch (platform/browser) instead of a helper process.
list(FILTER HM_ENGINE_SOURCES EXCLUDE REGEX "/platform/(desktop|web/curl|sim)/")
file(GLOB_RECURSE HM_GAME_SOURCES CONFIGURE_DEPENDS
  player/*.cpp world/*.cpp level_ui/*.cpp front_end/*.cpp ads/*.cpp content/*.cpp)
list(APPEND HM_ENGINE_SOURCES ${CMAKE_BINARY_DIR}/generated/BuildInfo.cpp)
# The window, the renderer and the sound device are the desktop's, on the browser's SDL2, WebGL 2
# and Web Audio; the screenshot writer is for the desktop's --screenshot only.
file(GLOB HM_WINDOW_SOURCES CONFIGURE_DEPENDS platform/desktop/*.cpp)
# Handing idle memory back reads the process's own maps (/proc), which a page has not.
list(FILTER HM_WINDOW_SOURCES EXCLUDE REGEX "/(Screenshot|SdlAddressOpener|ResidentMemory)\\.cpp$")

set(HM_WEB_INCLUDES ${HM_WEB_DEPS}/include ${HM_WEB_DEPS}/include/bullet
  ${HM_WEB_DEPS}/include/recastnavigation ${HM_WEB_DEPS}/include/freetype2 ${HM_WEB_DEPS}/include/SDL2)

add_executable(hushmoor ${HM_ENGINE_SOURCES} ${HM_GAME_SOURCES} ${HM_WINDOW_SOURCES} app/web_main.cpp
  app/Game.cpp app/GameTypes.cpp)
set_target_properties(hushmoor PROPERTIES SUFFIX ".html")
target_include_directories(hushmoor PRIVATE ${CMAKE_SOURCE_DIR})
target_include_directories(hushmoor SYSTEM PRIVATE ${HM_WEB_INCLUDES})
target_compile_options(hushmoor PRIVATE ${HM_WARNINGS})
target_link_directories(hushmoor PRIVATE ${HM_WEB_DEPS}/lib)
target_link_libraries(hushmoor PRIVATE SDL2 BulletDynamics BulletCollision LinearMath Detour Recast freetype
  openal idbfs.js)
set(HM_WEB_PAGE ${CMAKE_SOURCE_DIR}/platform/browser/page)
target_link_options(hushmoor PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=0
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sMAXIMUM_MEMORY=268435456
  -sEXIT_RUNTIME=0
  -sENVIRONMENT=web -sMINIFY_HTML=0
  -sEXPORTED_RUNTIME_METHODS=ccall
  "SHELL:--shell-file ${HM_WEB_PAGE}/shell.html"
  "SHELL:--pre-js ${HM_WEB_PAGE}/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${HM_FONT}@${HM_FONT}"
  "SHELL:--exclude-file *.cpp" "SHELL:--exclude-file *.h" "SHELL:--exclude-file *.md")
set_property(TARGET hushmoor APPEND PROPERTY LINK_DEPENDS ${HM_WEB_PAGE}/shell.html ${HM_WEB_PAGE}/pre.js)
# The page's icon is the game's own picture.
add_custom_command(TARGET hushmoor POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/dist/hushmoor.svg ${CMAKE_BINARY_DIR}/hushmoor.svg)
