#pragma once
#include <toml++/toml.h>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "content/ContentDiagnostics.h"
#include "content/ContentLibrary.h"
#include "content/HousePlan.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"

// The scene builder's inside, shared by its files: SceneBuild.cpp (files, templates, object keys),
// SceneBuildFields.cpp (components, fields, bindings, references) and SceneBuildHouse.cpp (the
// house and the doors and panes fitted into it).

namespace hm::scene_build {

struct Origin {
    std::string file;
    int line = 0;
};

// " (did you mean "x"?)" when one of the candidates is a near miss.
std::string suggestion(const std::string& wrong, const std::vector<std::string>& candidates);

// One build of one scene: the objects made so far, what still has to be resolved, the problems.
class Build {
  public:
    Build(ContentLibrary& library, Scene& scene, ContentDiagnostics& diagnostics)
        : library_(library), scene_(scene), diagnostics_(diagnostics), registry_(Registry::global()) {}

    // A scene-shaped file: includes, the house, root objects, names that must be unique.
    void sceneFile(const std::string& relativePath, const std::string& requestingFile, int requestingLine);

    Object* templateRoot(const std::string& name) { return instantiate(name, nullptr, "", 0); }

    // After every object exists: references, widget bindings, unique names.
    void finish();

  private:
    struct Reference {
        Component* component;
        const TypeInfo* type;
        const FieldInfo* field;
        std::vector<std::string> targets;
        bool list;
        Origin origin;
    };
    struct Binding {
        Component* component;
        const TypeInfo* type;
        std::string prefix;
        Origin origin;
    };

    void error(const std::string& file, int line, std::string text);

    Object* make(const std::string& name, Object* parent, const std::string& file, int line);

    // An object table: plain, or an instance of a template with overrides.
    Object* object(const toml::table& t, Object* parent, const std::string& file);

    Object* instantiate(const std::string& name, Object* parent, const std::string& file, int line);

    // Object keys in file order. On a template instance (merge) a component table changes the
    // template's component of that type instead of adding a second one.
    void apply(Object& o, const toml::table& t, const std::string& file, bool merge, bool zonePatch = false);

    void layer(Object& o, const toml::node& n, const std::string& file);

    // Changes to parts of a template instance, by their paths from the instance.
    void parts(Object& o, const toml::node& n, const std::string& file);

    std::vector<std::string> typeNames() const;

    Component* addComponent(Object& o, const std::string& typeName, const std::string& file, int line,
                            const TypeInfo*& type);

    void component(Object& o, const std::string& typeName, const toml::table& fields, const std::string& file,
                   bool merge);

    void setField(Component& c, const TypeInfo& type, const std::string& key, const toml::node& n,
                  const std::string& file);

    // Fields of one binding written as a table: onClick = { target, component, operation, argument }.
    void binding(Component& c, const TypeInfo& type, const std::string& prefix, const toml::table& t,
                 const std::string& file);

    // Remembers a widget binding (fields XTarget, XComponent, XOperation on one type) to check
    // once its target is resolved.
    void noteBinding(Component& c, const TypeInfo& type, const std::string& key, const std::string& file,
                     int line);

    void checkBinding(const Binding& b);

    // ---- The house -------------------------------------------------------------------------------

    void house(const toml::table& t, const std::string& file);
    // Its steps: a storey's drawn groups and colliders, a flight, the solid pieces of either, the
    // floor-zone triggers and the storey number each one's script is given.
    struct HouseParts;
    void houseStorey(const StoreyGeometry& storey, const HouseParts& parts);
    void houseFlight(const FlightGeometry& flight, const HouseParts& parts);
    void houseSolids(Object& parent, const std::vector<HousePiece>& pieces, const HouseParts& parts);
    void floorZones(const HousePlan& plan, const HouseGeometry& geometry, const HouseParts& parts);
    bool zoneStoreyNumber(Object& zone, const HousePlan& plan, int storeyNumber, const std::string& file);

    // A door in its doorway or a pane in its window, from the template the plan names.
    void fit(const FittingPlacement& placed, const std::string& file);

    // Every door stands in a doorway of the house: one placed by hand could be anywhere.
    void checkDoorsInDoorways();

    // ---- References ------------------------------------------------------------------------------

    void index();

    // One reference text to objects (several only for "tag:" in a list). Empty on failure, with why.
    std::vector<Object*> lookUp(const std::string& ref, Object& from, bool list, std::string& why);

    void resolve(const Reference& r);

    ContentLibrary& library_;
    Scene& scene_;
    ContentDiagnostics& diagnostics_;
    Registry& registry_;
    std::vector<std::shared_ptr<const toml::table>> keep_;  // the files the house plan points into
    static constexpr size_t kMaxIncludeDepth = 16;          // files below the scene's own
    static constexpr size_t kMaxIncludedFiles = 256;        // the scene's own among them
    std::vector<std::string> includeStack_, templateStack_;
    std::set<std::string> included_;
    bool tooManyIncludes_ = false;
    std::vector<std::pair<std::string, Origin>> unique_;
    std::vector<Reference> references_;
    std::vector<Binding> bindings_;
    std::set<Component*> failedBindingTargets_;
    std::unordered_map<Object*, Origin> origins_;
    std::unordered_set<const Object*> fittedDoors_;  // doors the house put in its doorways
    std::unordered_map<std::string, std::vector<Object*>> byName_, byTag_;
    bool houseSeen_ = false;
    Origin houseOrigin_;
};

}  // namespace hm::scene_build
