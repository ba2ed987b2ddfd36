#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/resources/ObjectData.h"

namespace engine {

// Reads one object tree of a template or scene file and checks all of it before anything is built:
// the object fields, the component classes, every component's fields (read into throwaway components
// by their own readers) and every reference inside the tree. Stops at the first problem.
class ObjectParser {
public:
    // `labelPrefix` goes before the root's name in messages ("objects[2] " in scenes). A root without
    // a "name" takes `defaultName`; with an empty one the name is required.
    std::unique_ptr<ObjectData> Parse(const nlohmann::json& json, const std::string& labelPrefix,
                                      const std::string& defaultName);
    // "<object>: <field>: <message>".
    const std::string& Error() const { return error; }

private:
    bool ParseObject(const nlohmann::json& json, const std::string& label, const std::string& defaultName,
                     ObjectData& out);
    // A child written as { "template": ... }: a copy of that template's tree, placed and renamed, with
    // the fields given in "set" laid over its components.
    bool ParseNested(const nlohmann::json& json, const std::string& parentLabel, ObjectData& out);
    bool CheckComponents(const ObjectData& root);
    // "active", "position", "rotation" and "scale", written on an object or on a placement.
    static bool IsPoseField(const std::string& key);
    bool ReadPoseField(const std::string& key, const nlohmann::json& value, const std::string& where,
                       ObjectData& out);
    bool Fail(const std::string& where, const std::string& message);

    std::string error;
};

} // namespace engine
