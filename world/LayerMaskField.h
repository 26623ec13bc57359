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

template <>
struct FieldTraits<LayerMask> {
    static constexpr FieldKind kind = FieldKind::TextList;
    static Value get(const LayerMask& m) {
        std::vector<std::string> names;
        for (int i = 0; i < layers::count(); ++i)
            if (m.contains(i)) names.push_back(layers::name(i));
        return names;
    }
    static bool set(LayerMask& f, const Value& v, std::string& error) {
        if (auto* bits = std::get_if<int>(&v)) return f.bits = uint32_t(*bits), true;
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
        f.bits = bits;
        return true;
    }
};

}  // namespace hm
