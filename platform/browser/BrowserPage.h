#pragma once
#include <string>

#include "platform/app/OpenUrl.h"
#include "platform/prefs/Preferences.h"

namespace hm {

// Where the page's data package puts the content.
inline constexpr const char* kBrowserContentDirectory = "/content";

// Where the page keeps the preference file: a folder the page mounts on the browser's IndexedDB and
// fills from it before the game starts (platform/browser/page/pre.js).
inline constexpr const char* kBrowserDataDirectory = "/hushmoor";

// The preference file in the IndexedDB folder: every change is written to the file at once, as on
// the desktop, and the folder is copied out to the database after the frame that changed it.
class BrowserPreferences final : public FilePreferences {
  public:
    BrowserPreferences() : FilePreferences(kBrowserDataDirectory) {}
    // Starts a copy to the database when the file changed and none is running; once per frame.
    void syncIfChanged();

  protected:
    void onChange() override;

  private:
    bool m_changed = false;
};

// Addresses open in a new tab, without access back to the game's page.
class BrowserAddressOpener final : public AddressOpener {
  public:
    bool open(const std::string& address) override;
};

// What the page tells about itself.
bool pageHasTouch();                           // a touch screen is the main pointer (a phone or a tablet)
void pageCanvasSize(int& width, int& height);  // the canvas's size on screen, device pixels
bool pageGlIsSoftware();                       // the page's WebGL draws on the CPU (SwiftShader, llvmpipe)
// Back gestures (the browser's back button or swipe) since the last call.
int takePageBackPresses();

// The scene the page's address asks to start in (?scene=8), for benchmarks and tools; empty if none.
std::string pageStartScene();

// For the page and its tests: the scene shown and how many frames have run.
void reportFrameToPage(const std::string& scene, long frame);

}  // namespace hm
