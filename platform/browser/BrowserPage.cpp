#include "platform/browser/BrowserPage.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(int, hm_page_sync_start, (), {
    if (Module.hmSyncing) return 0;
    Module.hmSyncing = true;
    FS.syncfs(false, function(error) {
        Module.hmSyncing = false;
        if (error) console.warn("preferences could not be stored: " + error);
    });
    return 1;
});

EM_JS(int, hm_page_open, (const char* address), {
    const opened = window.open(UTF8ToString(address), "_blank", "noopener,noreferrer");
    // With noopener the window is not handed back; a blocked pop-up throws or gives nothing either.
    return 1;
});

EM_JS(int, hm_page_touch, (), {
    return (window.matchMedia && window.matchMedia("(pointer: coarse)").matches) ? 1 : 0;
});

// The WebGL context's real renderer, where the browser tells it: SwiftShader and llvmpipe draw on the CPU.
EM_JS(int, hm_page_gl_software, (), {
    const gl = Module.canvas && Module.canvas.getContext("webgl2");
    const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    const name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)).toLowerCase() : "";
    return /swiftshader|llvmpipe|softpipe|software/.test(name) ? 1 : 0;
});

EM_JS(int, hm_page_width, (), { return Module.hmCanvasPixels()[0]; });
EM_JS(int, hm_page_height, (), { return Module.hmCanvasPixels()[1]; });

EM_JS(int, hm_page_back_presses, (), {
    const n = Module.hmBackPresses || 0;
    Module.hmBackPresses = 0;
    return n;
});

EM_JS(void, hm_page_frame, (const char* scene, double frame), {
    const name = UTF8ToString(scene);
    // When each scene first showed, ms since the page started loading, for the page's benchmarks.
    if (name !== Module.hmScene) (Module.hmSceneShown || (Module.hmSceneShown = {}))[name] = performance.now();
    Module.hmScene = name;
    Module.hmFrame = frame;
});

EM_JS(char*, hm_page_start_scene, (), {
    const scene = new URLSearchParams(window.location.search).get("scene");
    return scene ? allocateUTF8(scene) : 0;
});
// clang-format on

namespace hm {

void BrowserPreferences::onChange() {
    FilePreferences::onChange();
    m_changed = true;
}

void BrowserPreferences::syncIfChanged() {
    // A copy already running may have read the folder before this change: wait for it, then go again.
    if (m_changed && !hasUnsavedChanges() && hm_page_sync_start()) m_changed = false;
}

bool BrowserAddressOpener::open(const std::string& address) {
    return hm_page_open(address.c_str()) != 0;
}

bool pageHasTouch() {
    return hm_page_touch() != 0;
}

bool pageGlIsSoftware() {
    return hm_page_gl_software() != 0;
}

void pageCanvasSize(int& width, int& height) {
    width = hm_page_width();
    height = hm_page_height();
}

int takePageBackPresses() {
    return hm_page_back_presses();
}

std::string pageStartScene() {
    char* scene = hm_page_start_scene();
    std::string name = scene ? scene : "";
    std::free(scene);
    return name;
}

void reportFrameToPage(const std::string& scene, long frame) {
    hm_page_frame(scene.c_str(), double(frame));
}

}  // namespace hm
