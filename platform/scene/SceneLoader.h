#pragma once
// Reads scene files (assets/scenes/NAME.json) and template files (assets/templates/NAME.json)
// through the type registry. A file that names an unknown component type, field, enum value
// or reference fails as a whole, with one error line naming the file, the object path and
// the field; nothing of it is left in the world.
//
// Scene file:    { "objects": [ OBJECT, ... ] }
// Template file: OBJECT (the template's root; the template is named after the file)
// COPY:          { "name": "Ship", "template": "Ship0", "position": [...] ... } — in scenes
//                only: a copy of a template, renamed and placed; tag, layer, active may be
//                set, components and children are the template's
// OBJECT:        { "name": "Player", "tag": "Untagged", "layer": 0, "active": true,
//                  "position": [x, y, z], "rotation": [x, y, z] (degrees), "scale": [x, y, z],
//                  "components": [ { "type": "MYPlayerScript", "enabled": true,
//                                    "fields": { "speed": 300, "target": "GamePlay/Ship" } } ],
//                  "children": [ OBJECT, ... ] }
// References to objects and components are paths of names from the file's top level
// ("Canvas/Menu/Play"); a component reference takes the first component of the field's type
// on that object. Template references are template names. null is allowed for both.

#include "platform/scene/World.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class SceneLoader final : public SceneSource {
public:
    explicit SceneLoader(std::string assetsDir);
    ~SceneLoader() override;

    // Loads every template file in the assets' templates folder.
    bool LoadTemplates(std::string& error);
    // Adds one template from text (tests); its references may name other templates.
    bool AddTemplate(std::string_view name, std::string_view json, std::string& error);
    const Template* FindTemplate(std::string_view name) const;
    size_t TemplateCount() const { return templates_.size(); }

    bool BuildScene(World& world, std::string_view name, std::string& error) override;
    // Reads and parses a scene's file ahead of its load (start-up does this on a second
    // thread while the window opens); the next BuildScene of that name builds from it and
    // lets it go, later ones read the file again. A file that is missing or does not parse
    // is not kept: its load then fails as it always does, with the same line, at that time.
    // Call it before the loader is shared with another thread, or from the thread that owns
    // it.
    void Prefetch(std::string_view name);
    bool Prefetched(std::string_view name) const { return prefetched_.count(name) != 0; }
    // Builds a scene from text (tests); `label` stands for the file in error lines.
    bool BuildSceneText(World& world, std::string_view json, std::string_view label,
                        std::string& error);
    // Builds the scene in a scratch world and throws it away: true when it would load.
    bool CheckScene(std::string_view name, std::string& error);
    // Every scene file in the assets' scenes folder, checked as above.
    bool CheckAllScenes(std::string& error);

    const std::string& AssetsDir() const { return assetsDir_; }

private:
    struct Document;
    std::string ScenePath(std::string_view name) const;
    bool BuildDocument(World& world, const Document& document, std::string_view label,
                       std::string& error);
    bool LoadTemplateFiles(const std::vector<std::pair<std::string, std::string>>& files,
                           std::string& error);

    std::string assetsDir_;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> templates_;
    std::map<std::string, std::unique_ptr<Document>, std::less<>> prefetched_;
};

} // namespace platform
