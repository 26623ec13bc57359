#pragma once
#include <algorithm>
#include <string>

#include "platform/widgets/Widget.h"

namespace hm {

class Registry;

// Which part of an image shows for a fill amount below 1.
enum class FillMethod {
    Horizontal,  // from the left edge
    Vertical,    // from the bottom edge
    Radial,      // a sweep clockwise from twelve o'clock
};
const char* fillMethodName(FillMethod m);
bool fillMethodFromName(const std::string& name, FillMethod& out);

template <>
struct FieldTraits<FillMethod> {
    static constexpr FieldKind kind = FieldKind::Text;
    static Value get(const FillMethod& m) { return std::string(fillMethodName(m)); }
    static bool set(FillMethod& f, const Value& v, std::string& error) {
        auto* s = std::get_if<std::string>(&v);
        if (!s) return false;
        if (fillMethodFromName(*s, f)) return true;
        error = "unknown fill method \"" + *s + "\" (horizontal, vertical or radial)";
        return false;
    }
};

// A picture or a plain coloured rectangle, possibly only partly filled (bars, rings, fades).
class Image : public Widget {
  public:
    std::string sprite;   // picture name the renderer knows (it draws them procedurally); empty: plain
    Vec3 color{1, 1, 1};  // display colour, 0..1 per channel
    float alpha = 1;      // 0 transparent .. 1 opaque
    FillMethod fillMethod = FillMethod::Horizontal;

    float fillAmount() const { return std::clamp(fillAmount_, 0.0f, 1.0f); }  // 0..1
    void setFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }
    Vec4 rgba() const { return Vec4(color, std::clamp(alpha, 0.0f, 1.0f)); }

  private:
    friend void registerWidgetTypes(Registry&);
    float fillAmount_ = 1;  // scene data may write any number; reads clamp
};

}  // namespace hm
