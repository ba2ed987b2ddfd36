#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/resources/FieldReader.h"
#include "engine/resources/ObjectData.h"
#include "engine/resources/PendingReference.h"

namespace engine {

// What a FieldReader reads from and where its findings go: one component entry of a data file.
struct FieldReader::Context {
    // The component's JSON object ("type" and its fields).
    const nlohmann::json* fields = nullptr;
    // "Tank/Body" and "components[1] (Tank)", for error lines.
    std::string objectLabel;
    std::string componentLabel;
    // Loading checks more (that referenced templates exist); instantiation trusts the checked data.
    bool isValidating = false;
    // The entry was read before without an error: the same reader asks the same data for the same
    // fields again, so the note of which ones it asked for, kept only to find those it never asked
    // for, is left out.
    bool isChecked = false;

    // The first error, "<object>: <component>.<field>: <message>"; empty while all is well.
    std::string error;
    // Where the references found go: the caller's list (a component entry read for a build or a
    // check), else the context's own.
    PendingReferenceList* referencesOut = nullptr;
    PendingReferenceList ownReferences;
    PendingReferenceList& References() { return referencesOut ? *referencesOut : ownReferences; }

    // Reader state: the JSON objects being read (the component's fields, then any record inside), each
    // with the keys asked for so far; the value being read and the path to it.
    struct Scope {
        const nlohmann::json* object = nullptr;
        KeptStrings consumed;
    };
    std::vector<Scope> scopes;
    std::vector<const nlohmann::json*> values;
    // One step of the path to the value: a field, named by its key in the data (which outlives the
    // read), or an element of a list. Spelt out only for a message or a reference's place.
    struct PathStep {
        std::string_view field;
        size_t index = 0;
        bool isElement = false;
    };
    std::vector<PathStep> path;
    // The key lists of scopes left, kept with their memory for the next record.
    std::vector<KeptStrings> spareConsumed;
    // The entry's notes of where its fields are: followed from `lookupAt` when kept, else written as
    // the fields are searched for (null: neither).
    FieldLookups* lookups = nullptr;
    size_t lookupAt = 0;

    // The field `field` of the JSON object `object` (null when it has none), with the data's key for it.
    const nlohmann::json* Find(const nlohmann::json& object, std::string_view field, std::string_view& key);

    void PushScope(const nlohmann::json* object);
    void PopScope();
    // Back to a fresh context's state, every list keeping its memory for the next read.
    void Clear();
    std::string Where() const;
    // The same text, written into `out` (keeping its memory).
    void WriteWhere(std::string& out) const;
    void Fail(std::string_view message);
    // Keys of the scope's object that the reader never asked for ("type" excepted on the component).
    std::vector<std::string> UnreadFields(size_t scope = 0) const;
};

// [x, y, z] of finite numbers within a float's range, the one form of a vector in every data file
// (object and placement positions, rotations and scales, and vector fields).
bool ReadVec3(const nlohmann::json& v, glm::vec3& out);

struct ComponentClass;

// Reads one component entry of a data file into `component`, the one way fields are read whether a
// template is being checked (`isValidating`) or an instance built: the fields, then any the reader
// never asked for (not looked for again in an entry `isChecked`: one read before without an error).
// Returns the error line ("" when all is well); the references found are appended (none when it
// fails). `lookups`, the entry's notes of where its fields are, are written by a check that succeeds and
// followed by the reads after it.
std::string ReadComponentFields(const ComponentClass& cls, Component& component, const nlohmann::json& fields,
                                const std::string& objectLabel, const std::string& componentLabel,
                                bool isValidating, PendingReferenceList& references, bool isChecked = false,
                                FieldLookups* lookups = nullptr);

} // namespace engine
