/*
 * Turns parsed TOML nodes into plain numbers and vectors, and supplies the wording and line
 * numbers for messages when a node does not fit. The four value readers return false on a wrong
 * kind of node and leave the reporting to the caller, who can combine describe with a line. point
 * and vector read their elements through number, so [1, 2.5] is as good as [1.0, 2.5].
 */
#include "content/TomlRead.h"

#include <algorithm>
#include <climits>

namespace hm::toml_read {

std::string describe(const toml::node& n) {
    switch (n.type()) {
        case toml::node_type::string:
            return "a text (\"" + std::string(*n.as_string()) + "\")";
        case toml::node_type::integer:
            return "a whole number (" + std::to_string(n.as_integer()->get()) + ")";
        case toml::node_type::floating_point:
            return "a number";
        case toml::node_type::boolean:
            return n.as_boolean()->get() ? "true" : "false";
        case toml::node_type::array:
            return "a list";
        case toml::node_type::table:
            return "a table";
        case toml::node_type::date:
        case toml::node_type::time:
        case toml::node_type::date_time:
            return "a date or time";
        default:
            return "nothing";
    }
}

bool number(const toml::node& n, float& out) {
    if (auto* f = n.as_floating_point()) return out = float(f->get()), true;
    if (auto* i = n.as_integer()) return out = float(i->get()), true;
    return false;
}

// Stricter than number: 2.0 is refused although it is whole. TOML integers have 64 bits, so the
// range is tested before the cast; 3000000000 gives false, not a wrapped value.
bool integer(const toml::node& n, int& out) {
    auto* i = n.as_integer();
    if (!i || i->get() < INT_MIN || i->get() > INT_MAX) return false;
    out = int(i->get());
    return true;
}

bool point(const toml::node& n, Vec2& out) {
    auto* a = n.as_array();
    if (!a || a->size() != 2) return false;
    return number(*a->get(0), out.x) && number(*a->get(1), out.y);
}

bool vector(const toml::node& n, Vec3& out, bool allowTwo) {
    auto* a = n.as_array();
    if (!a || (a->size() != 3 && !(allowTwo && a->size() == 2))) return false;
    // Filled apart from out, so a bad element leaves the caller's vector as it was. Starting from
    // zero is what gives [4, 5] its z of 0.
    Vec3 v{0};
    for (size_t i = 0; i < a->size(); ++i)
        if (!number(*a->get(i), v[int(i)])) return false;
    out = v;
    return true;
}

// The returned nodes are borrowed from t, so the table must outlive the list.
std::vector<std::pair<std::string, const toml::node*>> inFileOrder(const toml::table& t) {
    struct Keyed {
        std::string name;
        const toml::node* node;
        toml::source_position at;
    };
    std::vector<Keyed> keys;
    for (auto&& [k, v] : t) keys.push_back({std::string(k.str()), &v, k.source().begin});
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.at.line != b.at.line) return a.at.line < b.at.line;
        return a.at.column < b.at.column;
    });
    std::vector<std::pair<std::string, const toml::node*>> out;
    out.reserve(keys.size());
    for (auto& k : keys) out.emplace_back(std::move(k.name), k.node);
    return out;
}

int lineOfKey(const toml::table& t, std::string_view key) {
    if (auto* n = t.get(key)) return lineOf(*n);
    return int(t.source().begin.line);
}

}  // namespace hm::toml_read
