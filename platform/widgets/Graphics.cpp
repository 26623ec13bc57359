/*
 * Turns fill methods and text alignments into names and back, and splits an alignment into a
 * column and a row. Both directions search one table per enum, so a name written out reads back as
 * the same value.
 */
#include <array>
#include <utility>

#include "platform/widgets/Image.h"
#include "platform/widgets/TextLabel.h"

namespace hm {

namespace {
constexpr std::array<std::pair<FillMethod, const char*>, 3> kFillNames{{
    {FillMethod::Horizontal, "horizontal"},
    {FillMethod::Vertical, "vertical"},
    {FillMethod::Radial, "radial"},
}};
constexpr std::array<std::pair<TextAlignment, const char*>, 9> kAlignmentNames{{
    {TextAlignment::TopLeft, "top-left"},
    {TextAlignment::Top, "top"},
    {TextAlignment::TopRight, "top-right"},
    {TextAlignment::Left, "left"},
    {TextAlignment::Center, "center"},
    {TextAlignment::Right, "right"},
    {TextAlignment::BottomLeft, "bottom-left"},
    {TextAlignment::Bottom, "bottom"},
    {TextAlignment::BottomRight, "bottom-right"},
}};

template <class E, size_t N>
const char* nameIn(const std::array<std::pair<E, const char*>, N>& table, E e) {
    for (auto& [value, name] : table)
        if (value == e) return name;
    return "?";
}
// The spelling must match exactly, case included. On failure out keeps its old value, so a field
// set from an unknown name stays as it was.
template <class E, size_t N>
bool valueIn(const std::array<std::pair<E, const char*>, N>& table, const std::string& n, E& out) {
    for (auto& [value, name] : table)
        if (n == name) return out = value, true;
    return false;
}
}  // namespace

const char* fillMethodName(FillMethod m) {
    return nameIn(kFillNames, m);
}
bool fillMethodFromName(const std::string& name, FillMethod& out) {
    return valueIn(kFillNames, name, out);
}
const char* textAlignmentName(TextAlignment a) {
    return nameIn(kAlignmentNames, a);
}
bool textAlignmentFromName(const std::string& name, TextAlignment& out) {
    return valueIn(kAlignmentNames, name, out);
}

// Relies on the enum listing three columns per row: BottomRight is 8, 8 % 3 is 2, which gives 1
// for right.
int horizontalPlace(TextAlignment a) {
    int column = int(a) % 3;
    return column - 1;
}

// Subtracting the row makes up positive: BottomRight gives 8 / 3 = 2, then -1 for bottom.
int verticalPlace(TextAlignment a) {
    int row = int(a) / 3;  // rows run top to bottom
    return 1 - row;
}

}  // namespace hm
