#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

namespace hm {

// A set of named layers, as a bit mask. Scene data writes it as a list of layer names (or, for
// tools, the bits as a number).
struct LayerMask {
    uint32_t bits = 0;
    bool contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer & 1u) != 0; }
};

// Layer bits as scene data reads and writes them: the names of the layers that are in.
struct LayerNames {
    static constexpr FieldKind kind = FieldKind::TextList;
    static Value get(uint32_t bits) {
        std::vector<std::string> names;
        for (int i = 0; i < layers::count(); ++i)
            if (bits >> i & 1u) names.push_back(layers::name(i));
        return names;
    }
    static bool set(uint32_t& out, const Value& v, std::string& error) {
        if (auto* bits = std::get_if<int>(&v)) return out = uint32_t(*bits), true;
        auto* names = std::get_if<std::vector<std::string>>(&v);
        if (!names) return false;
        uint32_t bits = 0;
        for (const std::string& n : *names) {
            int i = layers::index(n);
            if (i < 0) {
                error = "unknown layer \"" + n + "\"";
                return false;
            }
            bits |= 1u << i;
        }
        out = bits;
        return true;
    }
    // The same for a mask kept in an int (a camera's culling mask).
    static Value get(const int& bits) { return get(uint32_t(bits)); }
    static bool set(int& out, const Value& v, std::string& error) {
        uint32_t bits = 0;
        if (!set(bits, v, error)) return false;
        out = int(bits);
        return true;
    }
};

template <>
struct FieldTraits<LayerMask> {
    static constexpr FieldKind kind = FieldKind::TextList;
    static Value get(const LayerMask& m) { return LayerNames::get(m.bits); }
    static bool set(LayerMask& f, const Value& v, std::string& error) { return LayerNames::set(f.bits, v, error); }
};

}  // namespace hm
