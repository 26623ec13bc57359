/*
 * Turns scene files and templates in TOML into objects of the scene. Reading a scene file handles
 * its includes first, then its own unique names, house and objects; each object table either makes
 * a plain object or builds a template instance, and its keys are then applied to the object,
 * recursing into children and parts. A wrong value is reported with its file and line and reading
 * goes on, so one build can show many problems. References, bindings and unique names are gathered
 * along the way and settled in finish(), which must run after the last file has been read.
 */
#include "content/SceneBuild.h"

#include <algorithm>

#include "content/SceneBuilder.h"
#include "content/TomlRead.h"

namespace hm::scene_build {

using namespace toml_read;

namespace {

// Counts the single-letter insertions, deletions and replacements that turn a into b, keeping one
// row of the distance table instead of all of it. Before each update row[j] still holds the value
// for the shorter a, and diagonal the one to its left, which the update has already overwritten.
// For "ab" and "b" the row goes from 0,1 to 1,1 to 2,1, so the distance is 1.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A capital first letter marks a key as a component type; lower-case keys are left for the
// object's own settings. Only A to Z count, and an empty key does not.
bool startsUpper(const std::string& s) {
    return !s.empty() && s[0] >= 'A' && s[0] <= 'Z';
}

}  // namespace

std::string suggestion(const std::string& wrong, const std::vector<std::string>& candidates) {
    const std::string* best = nullptr;
    // The limit grows with the word: up to 2 edits for names shorter than 9 letters, 4 for one of
    // 12. The 1 added here goes with the strict comparison below, which also lets the first of
    // equally near candidates win.
    size_t bestDistance = std::max<size_t>(2, wrong.size() / 3) + 1;
    for (auto& c : candidates) {
        size_t d = editDistance(wrong, c);
        if (d < bestDistance) best = &c, bestDistance = d;
    }
    return best ? " (did you mean \"" + *best + "\"?)" : std::string();
}

void Build::sceneFile(const std::string& relativePath, const std::string& requestingFile,
                      int requestingLine) {
    // This has to come before the included_ test: a file still being read is in that set too, so a
    // cycle would otherwise be passed over without a word.
    if (std::find(includeStack_.begin(), includeStack_.end(), relativePath) != includeStack_.end()) {
        std::string chain;
        for (auto& f : includeStack_) chain += f + " -> ";
        error(requestingFile, requestingLine, "include cycle: " + chain + relativePath);
        return;
    }
    // A file met again (two files sharing a piece) is already in the scene; including it
    // once keeps its objects single and the work linear in the number of files.
    if (!included_.insert(relativePath).second) return;
    // The stack holds the files above this one, not the file itself. With a limit of 16, the
    // scene's own file sees 0 and the sixteenth file below it sees 16, which still passes; the
    // next one down sees 17 and is refused.
    if (includeStack_.size() > kMaxIncludeDepth) {
        error(requestingFile, requestingLine,
              "includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " files");
        return;
    }
    // The set already counts this file, so 256 files pass and the 257th is refused. The flag keeps
    // the message to a single one however many more files follow.
    if (included_.size() > kMaxIncludedFiles) {
        if (!tooManyIncludes_)
            error(requestingFile, requestingLine,
                  "a scene may include at most " + std::to_string(kMaxIncludedFiles) + " files");
        tooManyIncludes_ = true;
        return;
    }
    auto table = library_.load(relativePath, diagnostics_, requestingFile, requestingLine);
    if (!table) return;
    // Held as long as this Build, because the house plan keeps a bare pointer into the parsed
    // table.
    keep_.push_back(table);
    const std::string file = library_.displayName(relativePath);
    includeStack_.push_back(relativePath);

    // An unknown key is reported without stopping, so the rest of the file is still read.
    for (auto& [key, node] : inFileOrder(*table)) {
        if (key == "include" || key == "object" || key == "house" || key == "unique") continue;
        error(file, lineOf(*node),
              "unknown top-level key \"" + key + "\" (a scene file has include, unique, house and object)");
    }
    if (const toml::node* include = table->get("include")) {
        // Shared by both spellings, a single path and a list of them. The recursion passes this
        // file and the line of the entry, so a problem with the included file points at the
        // include that asked for it.
        auto each = [&](const toml::node& n) {
            auto* path = n.as_string();
            if (!path)
                error(file, lineOf(n), "an include must be a path text, not " + describe(n));
            else
                sceneFile(path->get(), file, lineOf(n));
        };
        if (auto* list = include->as_array())
            for (auto& n : *list) each(n);
        else
            each(*include);
    }
    // Names are just noted here with their place. They can't be counted yet, since files read
    // later may still add objects with the same name.
    if (const toml::node* unique = table->get("unique")) {
        auto* list = unique->as_array();
        if (!list) error(file, lineOf(*unique), "unique must be a list of object names");
        if (list)
            for (auto& n : *list) {
                if (auto* name = n.as_string())
                    unique_.push_back({name->get(), {file, lineOf(n)}});
                else
                    error(file, lineOf(n), "unique lists object names, not " + describe(n));
            }
    }
    if (const toml::node* house = table->get("house")) {
        if (auto* t = house->as_table())
            this->house(*t, file);
        else
            error(file, lineOf(*house), "house must be a table ([house]), not " + describe(*house));
    }
    if (const toml::node* objects = table->get("object")) {
        auto* list = objects->as_array();
        if (!list) error(file, lineOf(*objects), "object must be a list of tables ([[object]])");
        if (list)
            for (auto& n : *list) {
                if (auto* t = n.as_table())
                    object(*t, nullptr, file);
                else
                    error(file, lineOf(n), "an object must be a table, not " + describe(n));
            }
    }
    // Matches the push above; nothing between the two returns early, so the stack again holds just
    // the files that led here.
    includeStack_.pop_back();
}

// The order matters: the name lookup must be filled before the unique names are counted below, and
// references are resolved before the bindings that depend on their targets are checked. References
// wait until now so that they can name objects defined later or in another file.
void Build::finish() {
    index();
    for (auto& r : references_) resolve(r);
    for (auto& b : bindings_) checkBinding(b);
    if (houseSeen_) checkDoorsInDoorways();
    for (auto& [name, origin] : unique_) {
        auto it = byName_.find(name);
        size_t count = it == byName_.end() ? 0 : it->second.size();
        if (count == 1) continue;
        if (count == 0) {
            error(origin.file, origin.line,
                  "there must be one object named \"" + name + "\" and there is none");
            continue;
        }
        // Lists where each of the namesakes was made, as "file:line, file:line", so the author can
        // find the extra ones.
        std::string where;
        for (Object* o : it->second) {
            auto& from = origins_[o];
            where += (where.empty() ? "" : ", ") + from.file + ":" + std::to_string(from.line);
        }
        error(origin.file, origin.line,
              "there must be one object named \"" + name + "\" and there are " + std::to_string(count) +
                  " (" + where + ")");
    }
}

void Build::error(const std::string& file, int line, std::string text) {
    diagnostics_.error(file, line, std::move(text));
}

// Objects made here get an origin at once, so that later messages about them can name a file and
// line.
Object* Build::make(const std::string& name, Object* parent, const std::string& file, int line) {
    Object* o = scene_.createObject(name, parent);
    origins_[o] = {file, line};
    return o;
}

// Does not return null: a template that can't be built is replaced by an empty object, which lets
// the overrides and children in the table be checked all the same.
Object* Build::object(const toml::table& t, Object* parent, const std::string& file) {
    int line = int(t.source().begin.line);
    if (const toml::node* name = t.get("template")) {
        auto* text = name->as_string();
        Object* o = nullptr;
        if (!text)
            error(file, lineOf(*name), "template must be a template's name, not " + describe(*name));
        else
            o = instantiate(text->get(), parent, file, lineOf(*name));
        if (!o) o = make("Object", parent, file, line);  // keep going, to report the rest
        // Building the template recorded the template file as the origin; this replaces it with
        // the place of the instance. Objects further down in the template keep the template file
        // as theirs.
        origins_[o] = {file, line};
        apply(*o, t, file, true);
        return o;
    }
    Object* o = make("Object", parent, file, line);
    apply(*o, t, file, false);
    return o;
}

Object* Build::instantiate(const std::string& name, Object* parent, const std::string& file, int line) {
    if (std::find(templateStack_.begin(), templateStack_.end(), name) != templateStack_.end()) {
        std::string chain;
        for (auto& n : templateStack_) chain += n + " -> ";
        error(file, line, "template cycle: " + chain + name);
        return nullptr;
    }
    const std::string path = SceneBuilder::templatePath(name);
    // The name comes from a content file, so the form of the path made from it is checked before
    // the library is asked for that path.
    if (!ContentLibrary::isSafeRelativePath(path)) {
        error(file, line, "\"" + name + "\" is not a template name");
        return nullptr;
    }
    if (!library_.exists(path)) {
        error(file, line, "no template \"" + name + "\" (" + library_.displayName(path) + " does not exist)");
        return nullptr;
    }
    auto table = library_.load(path, diagnostics_, file, line);
    if (!table) return nullptr;
    keep_.push_back(table);
    templateStack_.push_back(name);
    // A template's file is itself an object table, so it may be based on another template. Passing
    // its own display name makes problems inside it point there and not at the instance.
    Object* o = object(*table, parent, library_.displayName(path));
    templateStack_.pop_back();
    return o;
}

// Keys take effect one after another in file order, so a part path is looked up among the children
// that exist when its key is reached. A bad value skips its own key and leaves the others to be
// applied.
void Build::apply(Object& o, const toml::table& t, const std::string& file, bool merge, bool zonePatch) {
    for (auto& [key, nodePtr] : inFileOrder(t)) {
        const toml::node& n = *nodePtr;
        int line = lineOf(n);
        if (key == "template") continue;
        if (zonePatch && key == "storey_field") continue;
        if (key == "name") {
            auto* s = n.as_string();
            // Part paths such as "Frame/Hinge" put a slash between names, so a name can't hold one
            // itself.
            if (!s || s->get().empty() || s->get().find('/') != std::string::npos)
                error(file, line, "name must be a text without '/', not " + describe(n));
            else
                o.setName(s->get());
        } else if (key == "tag") {
            if (auto* s = n.as_string())
                o.setTag(s->get());
            else
                error(file, line, "tag must be a text, not " + describe(n));
        } else if (key == "layer") {
            layer(o, n, file);
        } else if (key == "active") {
            if (auto* b = n.as_boolean())
                o.setActive(b->get());
            else
                error(file, line, "active must be true or false, not " + describe(n));
        } else if (key == "position" || key == "rotation" || key == "scale") {
            Vec3 v;
            float uniform;
            // A scale may be a single number: 2 becomes (2, 2, 2). Position and rotation need all
            // three values.
            if (key == "scale" && number(n, uniform))
                v = Vec3(uniform);
            else if (!vector(n, v, false)) {
                error(file, line, key + " must be [x, y, z], not " + describe(n));
                continue;
            }
            if (key == "position")
                o.setLocalPosition(v);
            else if (key == "rotation")
                o.setLocalEulerDegrees(v);
            else
                o.setLocalScale(v);
        } else if (key == "child") {
            auto* list = n.as_array();
            if (!list) {
                error(file, line, "child must be a list of tables ([[object.child]]), not " + describe(n));
                continue;
            }
            // Each entry makes a new object under this one, on a template instance as well.
            // Changing a child that the template already has is done through part.
            for (auto& c : *list) {
                if (auto* ct = c.as_table())
                    object(*ct, &o, file);
                else
                    error(file, lineOf(c), "a child must be a table, not " + describe(c));
            }
        } else if (key == "part") {
            parts(o, n, file);
        } else if (startsUpper(key)) {
            if (auto* ct = n.as_table()) {
                component(o, key, *ct, file, merge);
            } else if (auto* list = n.as_array(); list && list->is_array_of_tables()) {
                // A list asks for several components of one type, so merging is off and each entry
                // adds its own, even on a template instance. The test above has made sure that
                // every entry is a table, which the dereference here relies on.
                for (auto& c : *list) component(o, key, *c.as_table(), file, false);
            } else {
                error(file, line, "component " + key + " must be a table of its fields, not " + describe(n));
            }
        } else {
            error(file, line,
                  "unknown object key \"" + key +
                      "\" (objects have name, tag, layer, active, position, rotation, scale, template, "
                      "part, "
                      "child, and components by their type names)");
        }
    }
}

void Build::layer(Object& o, const toml::node& n, const std::string& file) {
    auto* s = n.as_string();
    // A value that isn't text takes the same failure path as an unknown name; the two are told
    // apart below, where the known names are gathered for the suggestion.
    int index = s ? layers::index(s->get()) : -1;
    if (index >= 0) {
        o.setLayer(index);
        return;
    }
    std::vector<std::string> names;
    for (int i = 0; i < layers::count(); ++i) names.push_back(layers::name(i));
    if (!s) {
        error(file, lineOf(n), "layer must be a layer's name, not " + describe(n));
        return;
    }
    error(file, lineOf(n), "unknown layer \"" + s->get() + "\"" + suggestion(s->get(), names));
}

void Build::parts(Object& o, const toml::node& n, const std::string& file) {
    auto* t = n.as_table();
    if (!t) {
        error(file, lineOf(n), "part must be a table of paths (part.\"Frame/Hinge\"), not " + describe(n));
        return;
    }
    for (auto& [path, patch] : inFileOrder(*t)) {
        Object* target = o.findPath(path);
        // A path that leads back to the object itself is refused too: its own keys belong in its
        // own table.
        if (!target || target == &o) {
            error(file, lineOf(*patch), "\"" + o.name() + "\" has no part \"" + path + "\"");
            continue;
        }
        auto* pt = patch->as_table();
        if (!pt) {
            error(file, lineOf(*patch), "part \"" + path + "\" must be a table, not " + describe(*patch));
            continue;
        }
        if (pt->get("template")) error(file, lineOfKey(*pt, "template"), "a part cannot change its template");
        // Merging is on, so a component table changes the component the part already has. Paths in
        // a nested part table start from this part. A template key, reported above, is skipped by
        // apply, and the other changes still go in.
        apply(*target, *pt, file, true);
    }
}

}  // namespace hm::scene_build
