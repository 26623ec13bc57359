#pragma once
#include <GLES3/gl3.h>

#include <functional>
#include <string>
#include <vector>

namespace hm {

class Canvas;
class Font;
class Image;
class Object;
class Scene;
class TextLabel;
class UiPainter;
class Widget;
struct PixelRect;

// Draws the widgets of every active canvas in a scene, lowest sort order first, each canvas's
// objects in tree order (parents under their children). Buttons, toggles and sliders show their
// visual state: highlighted when a pointer is over them, pressed while held, greyed when not
// interactable. An image on the same object as a control is that control's face and takes its
// state's tint; a control without one gets a drawn face.
class UiRenderer {
  public:
    using TextureLookup = std::function<GLuint(const std::string& name)>;

    void draw(const Scene& scene, UiPainter& painter, Font& font, int screenWidth, int screenHeight,
              const TextureLookup& textures);

  private:
    void drawObject(Object& o, bool isCanvasRoot);
    void drawWidget(Widget& w);
    void drawImage(Image& image, const PixelRect& r, float scale);
    void drawLabel(TextLabel& label, const PixelRect& r, float scale);
    void drawFocusFrame(const Widget& w);
    void drawCaptions();

    std::vector<Canvas*> canvases_;
    UiPainter* painter_ = nullptr;
    Font* font_ = nullptr;
    const TextureLookup* textures_ = nullptr;
    float width_ = 1, height_ = 1;
    std::string prompt_;  // a prompt's text with its key, kept to reuse its storage
};

}  // namespace hm
