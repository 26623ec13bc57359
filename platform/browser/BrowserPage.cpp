#include "platform/browser/BrowserPage.h"

#include <emscripten/emscripten.h>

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

EM_JS(int, hm_page_width, (), { return Module.hmCanvasPixels()[0]; });
EM_JS(int, hm_page_height, (), { return Module.hmCanvasPixels()[1]; });

EM_JS(int, hm_page_back_presses, (), {
    const n = Module.hmBackPresses || 0;
    Module.hmBackPresses = 0;
    return n;
});

EM_JS(void, hm_page_frame, (const char* scene, double frame), {
    Module.hmScene = UTF8ToString(scene);
    Module.hmFrame = frame;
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

void pageCanvasSize(int& width, int& height) {
    width = hm_page_width();
    height = hm_page_height();
}

int takePageBackPresses() {
    return hm_page_back_presses();
}

void reportFrameToPage(const std::string& scene, long frame) {
    hm_page_frame(scene.c_str(), double(frame));
}

}  // namespace hm
