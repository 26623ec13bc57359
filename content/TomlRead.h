#pragma once
#include <toml++/toml.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Math.h"

namespace hm::toml_read {

// Small readers shared by the scene and house parts of the builder.

inline int lineOf(const toml::node& n) {
    return int(n.source().begin.line);
}

// "a number", "a text (\"x\")", "a list", ... for messages about the wrong kind of value.
std::string describe(const toml::node& n);

bool number(const toml::node& n, float& out);
bool integer(const toml::node& n, int& out);
// [x, z] on the floor plan.
bool point(const toml::node& n, Vec2& out);
// [x, y, z]; two numbers give z = 0 (canvas positions and sizes).
bool vector(const toml::node& n, Vec3& out, bool allowTwo = true);

// The keys of a table in the order they are written in the file (the table itself sorts them).
std::vector<std::pair<std::string, const toml::node*>> inFileOrder(const toml::table& t);

// The line of a key inside a table, or of the table when the key is absent.
int lineOfKey(const toml::table& t, std::string_view key);

}  // namespace hm::toml_read
