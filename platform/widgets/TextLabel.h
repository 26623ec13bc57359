#pragma once
#include <algorithm>
#include <string>

#include "platform/widgets/Widget.h"

namespace hm {

// Where text sits in its label's rectangle.
enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
// Names as scene data writes them: "top-left", "top", "top-right", "left", "center", "right",
// "bottom-left", "bottom", "bottom-right".
const char* textAlignmentName(TextAlignment a);
bool textAlignmentFromName(const std::string& name, TextAlignment& out);
// -1, 0 or 1: left / centre / right, and bottom / middle / top.
int horizontalPlace(TextAlignment a);
int verticalPlace(TextAlignment a);

template <>
struct FieldTraits<TextAlignment> {
    static constexpr FieldKind kind = FieldKind::Text;
    static Value get(const TextAlignment& a) { return std::string(textAlignmentName(a)); }
    static bool set(TextAlignment& f, const Value& v, std::string& error) {
        auto* s = std::get_if<std::string>(&v);
        if (!s) return false;
        if (textAlignmentFromName(*s, f)) return true;
        error = "unknown text alignment \"" + *s + "\"";
        return false;
    }
};

// A line or a few lines of text. Labels let pointers through by default, so a label on a button
// does not shadow it.
class TextLabel : public Widget {
  public:
    TextLabel() { raycastTarget = false; }

    std::string text;     // UTF-8
    std::string textKey;  // key of the localised text; empty: the text is shown as it is
    float fontSize = 36;  // line height in canvas units
    Vec3 color{1, 1, 1};  // display colour, 0..1 per channel
    float alpha = 1;      // 0 transparent .. 1 opaque
    TextAlignment alignment = TextAlignment::Center;

    Vec4 rgba() const { return Vec4(color, std::clamp(alpha, 0.0f, 1.0f)); }
};

}  // namespace hm
