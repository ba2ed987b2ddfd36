/*
 * Turns one component entry of a JSON data file into field values, at most one error line and a
 * list of references to resolve later. ReadComponentFields leases a context, passes a reader over
 * it to the class's callback, then looks for keys the callback never asked for. Entering a field
 * or element pushes its value and a path step, typed reads use the value on top, and Leave pops
 * both, so the calls must pair up. Records add a scope tracking their own keys. The first error
 * sticks and later fields are skipped, so callbacks need not test for it.
 */
#include "engine/resources/FieldReader.h"

#include <cxxabi.h>

#include <cctype>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/ScratchVector.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldContext.h"
#include "engine/resources/Resources.h"

namespace engine {

using nlohmann::json;

namespace {
// Accepts exactly `n` finite numbers that fit a float. Elements are written as they pass, so on
// false the ones before the bad element have already changed: [1, "x", 3] leaves 1 in out[0]. A
// caller that must keep its old value reads into a local.
bool ReadFloats(const json& v, float* out, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) return false;
        double d = v[i].get<double>();
        // The range is tested on the double, because converting one beyond a float's range is
        // undefined behaviour; 1e39 stops here.
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------- context

void FieldReader::Context::PushScope(const json* object) {
    // Growing the vector may move the other scopes, so no Scope reference may be held across this
    // call.
    Scope& scope = scopes.emplace_back();
    scope.object = object;
    if (!spareConsumed.empty()) {
        scope.consumed.swap(spareConsumed.back());
        spareConsumed.pop_back();
    }
}

void FieldReader::Context::PopScope() {
    KeptStrings& consumed = scopes.back().consumed;
    // Emptied before it is set aside: PushScope hands a spare on as it is, and leftover keys would
    // count as asked for in the next record.
    consumed.clear();
    spareConsumed.emplace_back().swap(consumed);
    scopes.pop_back();
}

// Scopes are popped one by one rather than cleared together, so that their key lists go to the
// spares with their memory.
void FieldReader::Context::Clear() {
    fields = nullptr;
    objectLabel.clear();
    componentLabel.clear();
    isValidating = false;
    isChecked = false;
    error.clear();
    referencesOut = nullptr;
    ownReferences.Clear();
    lookups = nullptr;
    lookupAt = 0;
    while (!scopes.empty()) PopScope();
    values.clear();
    path.clear();
}

// Follows the kept notes while the reader repeats the same questions, and searches otherwise.
// Absent fields are noted too, with a null value, so a repeated miss costs no search either. The
// notes hold addresses and key views into the JSON, so they are good only while that data is
// neither moved nor changed.
const json* FieldReader::Context::Find(const json& object, std::string_view field, std::string_view& key) {
    if (lookups && lookups->isKept) {
        // The same question as when the notes were written has the same answer: the data is the same.
        if (lookupAt < lookups->items.size()) {
            const FieldLookups::Lookup& noted = lookups->items[lookupAt];
            // Both object and name must match: the records of a list ask for the same names, but
            // each is a different object.
            if (noted.object == &object && noted.field == field) {
                ++lookupAt;
                key = noted.key;
                return noted.value;
            }
        }
        // Another question than the one noted: the rest of this read searches.
        lookupAt = lookups->items.size();
    }
    auto it = object.find(field);
    const json* found = it == object.end() ? nullptr : &*it;
    key = found ? std::string_view(it.key()) : std::string_view();
    // Appended in the order asked, which is the order `lookupAt` steps through on later reads.
    if (lookups && !lookups->isKept) lookups->items.push_back({&object, std::string(field), found, key});
    return found;
}

std::string FieldReader::Context::Where() const {
    std::string where;
    WriteWhere(where);
    return where;
}

void FieldReader::Context::WriteWhere(std::string& where) const {
    // Written for every reference an instance reads, into a kept entry: sized once, and only when the
    // entry's own memory is too short.
    size_t length = objectLabel.size() + 2 + componentLabel.size();
    for (const PathStep& step : path) {
        if (!step.isElement) {
            length += step.field.size() + 1;
            continue;
        }
        // "[12]" and the dot that may come before it.
        length += 4;
        // One more character for each digit after the first: index 12 goes round once and counts 5
        // in all, for "[12]" and a dot.
        for (size_t n = step.index; n >= 10; n /= 10) ++length;
    }
    where.clear();
    where.reserve(length);
    // Without labels (a data file read as a whole, not a component) the path stands alone.
    if (!objectLabel.empty()) where.append(objectLabel).append(": ");
    where += componentLabel;
    for (size_t i = 0; i < path.size(); ++i) {
        const PathStep& step = path[i];
        // A dot precedes a field, and the very first step if a label stands before it, but never
        // comes between a list and its index: "components[1] (Tank).slots[2].name".
        if (!where.empty() && (i == 0 || !step.isElement)) where += '.';
        if (!step.isElement) {
            where += step.field;
            continue;
        }
        // A 64-bit index has at most 20 digits, so to_chars cannot run out of room and its error
        // code needs no test.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, step.index);
        where += '[';
        where.append(digits, written.ptr);
        where += ']';
    }
}

// Keeps the first message only. The path is spelt out at this moment, so it must be called while
// the failing value is still entered, before Leave.
void FieldReader::Context::Fail(std::string_view message) {
    if (error.empty()) error = Where() + ": " + std::string(message);
}

// Compares the object's keys with those noted as asked for. nlohmann's default json keeps keys
// sorted, so the first name returned is the first alphabetically, not the first in the file.
std::vector<std::string> FieldReader::Context::UnreadFields(size_t scope) const {
    std::vector<std::string> unread;
    // Before any scope is pushed, scope 0 stands for the component's own fields, and they all
    // count as unread.
    const json* object = scope < scopes.size() ? scopes[scope].object : (scope == 0 ? fields : nullptr);
    if (!object || !object->is_object()) return unread;
    for (auto it = object->begin(); it != object->end(); ++it) {
        // Only the component's own "type" is excused; in a nested record it is a field like the
        // others and must be asked for.
        if (scope == 0 && it.key() == "type") continue;
        bool read = false;
        if (scope < scopes.size())
            for (const std::string& c : scopes[scope].consumed)
                if (c == it.key()) read = true;
        if (!read) unread.push_back(it.key());
    }
    return unread;
}

bool ReadVec3(const json& v, glm::vec3& out) {
    return ReadFloats(v, &out.x, 3);
}

// Every instance built reads all its components' fields again: the contexts it reads them with are
// leased, lists and all, so that a template instantiated in play reuses their memory. A read nested in
// another (none today) takes a context of its own.

std::string ReadComponentFields(const ComponentClass& cls, Component& component, const json& fields,
                                const std::string& objectLabel, const std::string& componentLabel,
                                bool isValidating, PendingReferenceList& references, bool isChecked,
                                FieldLookups* lookups) {
    Lease<FieldReader::Context> lease;
    FieldReader::Context& context = *lease;
    // The list may already hold other components' references; a failure cuts it back to this
    // length and leaves those alone.
    const size_t first = references.size();
    // Notes are written only by a check (at load), followed only once a whole read has written them.
    if (lookups && (lookups->isKept || isValidating)) {
        // Drops whatever an unfinished check left behind, so that the new notes begin at index 0.
        if (!lookups->isKept) lookups->Forget();
        context.lookups = lookups;
    }
    // On failure a half-written list is dropped, while notes kept from an earlier successful check
    // stay.
    const auto forgetUnkept = [&context] {
        if (context.lookups && !context.lookups->isKept) context.lookups->Forget();
    };
    context.referencesOut = &references;
    context.fields = &fields;
    context.objectLabel = objectLabel;
    context.componentLabel = componentLabel;
    context.isValidating = isValidating;
    context.isChecked = isChecked;
    FieldReader reader(context);
    try {
        // A class without fields has no callback; unless the entry is already checked, any key in
        // it but "type" is then reported as unknown below.
        if (cls.readFields) cls.readFields(component, reader);
    } catch (const std::exception& e) {
        // The JSON library throws when a value is asked for as the wrong type, and a callback may
        // throw as well; a standard exception ends up as an ordinary error line.
        context.Fail(std::string("bad value (") + e.what() + ")");
    }
    // Tested before the unread keys: after an error Enter stops noting names, so perfectly good
    // fields would look unknown.
    if (!context.error.empty()) {
        references.Truncate(first);
        forgetUnkept();
        return context.error;
    }
    // A checked entry records no names in Has and Enter, so running this test on it would report
    // every field as unknown.
    if (!isChecked)
        if (std::vector<std::string> unread = context.UnreadFields(); !unread.empty()) {
            references.Truncate(first);
            forgetUnkept();
            return objectLabel + ": " + componentLabel + "." + unread.front() + ": unknown field";
        }
    // Set only once everything has passed, so that later reads do not follow notes from a partial
    // read.
    if (context.lookups) context.lookups->isKept = true;
    return {};
}

// ---------------------------------------------------------------- navigation

FieldReader::FieldReader(Context& c) : context(&c) {
    // Scope 0 is the component's own object. Another reader made on the same context finds it
    // already there and shares its state.
    if (c.scopes.empty()) c.PushScope(c.fields);
}

bool FieldReader::Failed() const {
    return !context->error.empty();
}

void FieldReader::Fail(std::string_view message) {
    context->Fail(message);
}

// Counts the field as asked for even when it is absent, and goes through Find so that the notes
// stay in step with the questions. Unlike Enter it still answers after an error, and it pushes
// nothing, so no Leave follows.
bool FieldReader::Has(std::string_view field) {
    Context::Scope& scope = context->scopes.back();
    if (!context->isChecked) scope.consumed.push_back(field);
    std::string_view key;
    return scope.object && scope.object->is_object() && context->Find(*scope.object, field, key);
}

// Returns false when the field is absent or an error has already been met, and the caller then
// leaves its variable as it was. Each true must be answered by one Leave.
bool FieldReader::Enter(std::string_view field) {
    Context& c = *context;
    Context::Scope& scope = c.scopes.back();
    if (!c.error.empty() || !scope.object || !scope.object->is_object()) return false;
    if (!c.isChecked) scope.consumed.push_back(field);
    std::string_view key;
    const json* found = c.Find(*scope.object, field, key);
    if (!found) return false;
    c.values.push_back(found);
    // The path keeps the data's own key rather than `field`, since a path step is only a view and
    // needs text that outlives the read.
    c.path.push_back({key, 0, false});
    return true;
}

// Makes the current value the object that Enter searches next. Only a true result may be followed
// by EndRecord, since a false one has pushed no scope.
bool FieldReader::BeginRecord() {
    const json& v = *context->values.back();
    if (!v.is_object()) {
        context->Fail("expected an object");
        return false;
    }
    context->PushScope(&v);
    return true;
}

void FieldReader::EndRecord() {
    Context& c = *context;
    if (c.isChecked) {
        c.PopScope();
        return;
    }
    // If the record failed part way, its remaining keys look unread too, but Fail keeps the
    // earlier error.
    if (std::vector<std::string> unread = c.UnreadFields(c.scopes.size() - 1); !unread.empty()) {
        // The stray key joins the path just for the message, so that the line names it. The step
        // is a view into `unread` and must be popped before that list goes.
        c.path.push_back({unread.front(), 0, false});
        c.Fail("unknown field");
        c.path.pop_back();
    }
    c.PopScope();
}

// `index` must be below the count that BeginArray gave, because indexing a const json array is not
// bounds-checked.
void FieldReader::EnterElement(size_t index) {
    Context& c = *context;
    c.values.push_back(&(*c.values.back())[index]);
    c.path.push_back({{}, index, true});
}

// Undoes one Enter or EnterElement. It leaves the scopes alone, so a record opened on this value
// must be ended first.
void FieldReader::Leave() {
    context->values.pop_back();
    context->path.pop_back();
}

// Pushes nothing, so it needs no matching end call. `count` is left unchanged on failure.
bool FieldReader::BeginArray(size_t& count) {
    const json& v = *context->values.back();
    if (!v.is_array()) {
        context->Fail("expected an array");
        return false;
    }
    count = v.size();
    return true;
}

// ---------------------------------------------------------------- scalars

namespace {

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Gives a class name without its namespaces for messages, so "game::Tank" becomes "Tank". When
// demangling fails, the raw type name is used instead.
std::string Demangled(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    // The demangler allocates with malloc, so free releases the buffer, after the copy above; free
    // accepts null.
    std::free(demangled);
    if (size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

bool IsIdentifier(std::string_view s) {
    // The cast is needed because the character functions are undefined for negative values, which
    // the bytes of non-ASCII text can be in a plain char.
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
    for (char ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
    return true;
}

// "." or "A/B" with non-empty segments; a leading "./" is allowed and dropped. A leading "/" (kept)
// starts from the root of the whole template rather than from the nested instance the field is in.
bool NormaliseObjectPath(std::string_view in, std::string& out) {
    // The rest is normalised on its own and the slash put back: "/./Body" gives "/Body", while "/"
    // alone gives "." inside and ends as "/".
    if (!in.empty() && in.front() == '/') {
        if (!NormaliseObjectPath(in.substr(1), out)) return false;
        // In place: `out` is a kept entry with room, which a new string moved in would throw away.
        if (out == ".")
            out.assign("/");
        else
            out.insert(out.begin(), '/');
        return true;
    }
    if (in.empty() || in == ".") {
        out = ".";
        return true;
    }
    if (in.substr(0, 2) == "./") in.remove_prefix(2);
    // A bare "./" is refused, although "" and "." are both accepted above as ".".
    if (in.empty()) return false;
    size_t start = 0;
    // With `<=` a trailing slash gets one more turn: for "A/" `start` becomes 2, the length, and
    // the empty segment found there is refused.
    while (start <= in.size()) {
        size_t slash = in.find('/', start);
        std::string_view segment =
            in.substr(start, slash == std::string_view::npos ? in.npos : slash - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    out.assign(in);
    return true;
}
} // namespace

void FieldReader::Read(bool& value) {
    const json& v = *context->values.back();
    if (!v.is_boolean()) return context->Fail("expected true or false");
    value = v.get<bool>();
}

void FieldReader::Read(float& value) {
    const json& v = *context->values.back();
    if (!v.is_number()) return context->Fail("expected a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) return context->Fail("expected a finite number");
    if (std::fabs(d) > FLT_MAX) return context->Fail("number out of range for a float");
    value = static_cast<float>(d);
}

void FieldReader::Read(double& value) {
    const json& v = *context->values.back();
    if (!v.is_number()) return context->Fail("expected a number");
    if (!std::isfinite(v.get<double>())) return context->Fail("expected a finite number");
    value = v.get<double>();
}

void FieldReader::Read(std::string& value) {
    const json& v = *context->values.back();
    if (!v.is_string()) return context->Fail("expected a string");
    // Copied into the string's own memory, so that a kept string read again allocates nothing.
    value = v.get_ref<const std::string&>();
}

void FieldReader::Read(ListString& value) {
    const json& v = *context->values.back();
    if (!v.is_string()) return context->Fail("expected a string");
    value.assign(v.get_ref<const std::string&>());
}

void FieldReader::Read(KeptText& value) {
    const json& v = *context->values.back();
    if (!v.is_string()) return context->Fail("expected a string");
    value = v.get_ref<const std::string&>();
}

// Accepts a whole number in each of the JSON library's number forms: unsigned, signed and floating
// point. `value` is written only on success.
bool FieldReader::ReadInteger(long long& value, long long lo, long long hi) {
    const json& v = *context->values.back();
    // Only a failed read spells its message out.
    const auto range = [lo, hi] {
        return "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
    };
    // Comes first because nlohmann also reports unsigned values as integers, and one above the
    // signed range would turn negative if read as long long.
    if (v.is_number_unsigned()) {
        unsigned long long u = v.get<unsigned long long>();
        // A negative `hi` is caught before the cast, which would turn it into a huge limit.
        if (hi < 0 || u > static_cast<unsigned long long>(hi)) {
            context->Fail(range());
            return false;
        }
        value = static_cast<long long>(u);
        return true;
    }
    if (v.is_number_integer()) {
        long long i = v.get<long long>();
        if (i < lo || i > hi) {
            context->Fail(range());
            return false;
        }
        value = i;
        return true;
    }
    // Hand-written files say 3.0 for 3 now and then.
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 3.0 equals its floor and passes; 3.5 does not, and falls through to the range message.
        if (d == std::floor(d) && d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) {
            value = static_cast<long long>(d);
            return true;
        }
    }
    context->Fail(v.is_number() ? range() : std::string("expected an integer"));
    return false;
}

// Returns a pointer into the JSON data rather than a copy, or null, without recording an error,
// when the value is not a string.
const std::string* FieldReader::CurrentText() const {
    const json& v = *context->values.back();
    return v.is_string() ? &v.get_ref<const std::string&>() : nullptr;
}

// A string must match a listed name exactly. An integer needs only to pass ReadInteger with int's
// limits and is not compared with the table, so a value without a name gets through. With an empty
// table only integers are accepted.
bool FieldReader::ReadEnum(long long& value, const EnumName* names, size_t count) {
    const json& v = *context->values.back();
    if (v.is_string() && count > 0) {
        std::string_view s = v.get_ref<const std::string&>();
        for (size_t i = 0; i < count; ++i)
            if (names[i].name == s) {
                value = names[i].value;
                return true;
            }
        std::string known;
        for (size_t i = 0; i < count; ++i)
            known += (i ? ", " : "") + std::string(names[i].name);
        context->Fail("unknown name " + Quoted(s) + "; expected one of " + known);
        return false;
    }
    if (!v.is_number() && count > 0) {
        context->Fail("expected a name or an integer");
        return false;
    }
    return ReadInteger(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// ---------------------------------------------------------------- vectors, rotations, colours

void FieldReader::Read(glm::vec2& value) {
    if (!ReadFloats(*context->values.back(), &value.x, 2)) context->Fail("expected an array of 2 numbers");
}

void FieldReader::Read(glm::vec3& value) {
    if (!ReadFloats(*context->values.back(), &value.x, 3)) context->Fail("expected an array of 3 numbers");
}

void FieldReader::Read(glm::vec4& value) {
    if (!ReadFloats(*context->values.back(), &value.x, 4)) context->Fail("expected an array of 4 numbers");
}

void FieldReader::Read(glm::quat& value) {
    // Read into a local, so that a bad list leaves the rotation as it was.
    glm::vec3 euler;
    if (!ReadFloats(*context->values.back(), &euler.x, 3))
        return context->Fail("expected Euler angles in degrees [x, y, z]");
    value = math::Euler(euler);
}

void FieldReader::ReadColor(glm::vec4& value) {
    const json& v = *context->values.back();
    const char* expected = "expected a color: [r, g, b], [r, g, b, a] or \"#RRGGBB\" / \"#RRGGBBAA\"";
    if (v.is_array()) {
        glm::vec4 c{0.f, 0.f, 0.f, 1.f};
        // Three numbers keep the alpha of 1 set above. Any other length asks for four, so a list
        // of 2 or 5 fails the size test in ReadFloats.
        if (!ReadFloats(v, &c.x, v.size() == 3 ? 3 : 4)) return context->Fail(expected);
        value = c;
        return;
    }
    if (!v.is_string()) return context->Fail(expected);
    const std::string& s = v.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return context->Fail(expected);
    glm::vec4 c{0.f, 0.f, 0.f, 1.f};
    // Two digits make one channel: "#FF8000" goes round three times and gives 255/255 = 1, 128/255
    // = about 0.5 and 0, with alpha left at 1. Nine characters add a fourth round for alpha.
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
        if (hi < 0 || lo < 0) return context->Fail(expected);
        c[static_cast<glm::length_t>(i)] = static_cast<float>(hi * 16 + lo) / 255.f;
    }
    value = c;
}

FieldReader& FieldReader::Color(std::string_view field, glm::vec4& value) {
    if (Enter(field)) {
        ReadColor(value);
        Leave();
    }
    return *this;
}

FieldReader& FieldReader::Color(std::string_view field, std::vector<glm::vec4>& value) {
    size_t n = 0;
    if (Enter(field)) {
        if (BeginArray(n)) {
            // Sized before the loop and filled in place; the old colors are replaced even if an
            // element then fails, and the elements not reached stay opaque black.
            value.assign(n, glm::vec4(0.f, 0.f, 0.f, 1.f));
            for (size_t i = 0; i < n && !Failed(); ++i) {
                EnterElement(i);
                ReadColor(value[i]);
                Leave();
            }
        }
        Leave();
    }
    return *this;
}

void FieldReader::Read(std::vector<bool>& value) {
    size_t n = 0;
    if (!BeginArray(n)) return;
    value.assign(n, false);
    for (size_t i = 0; i < n && !Failed(); ++i) {
        EnterElement(i);
        // The elements of a vector<bool> are proxies that cannot bind to a bool&, so each is read
        // into a local first.
        bool b = false;
        Read(b);
        value[i] = b;
        Leave();
    }
}

void FieldReader::Read(KeptStrings& value) {
    size_t n = 0;
    if (!BeginArray(n)) return;
    value.clear();
    for (size_t i = 0; i < n && !Failed(); ++i) {
        EnterElement(i);
        const json& v = *context->values.back();
        if (v.is_string())
            value.push_back(v.get_ref<const std::string&>());
        else
            context->Fail("expected a string");
        Leave();
    }
}

// ---------------------------------------------------------------- references

void FieldReader::ReadReference(ReferenceKind kind, std::type_index type,
                                std::function<bool(Component*)> accepts,
                                std::function<void(Object*, Component*)> assign) {
    // Both null and "" mean no reference: nothing is added to the list and the field keeps its
    // value.
    const json& v = *context->values.back();
    if (v.is_null()) return;
    if (!v.is_string()) return context->Fail("expected a path inside the template, like \"Body/Turret\"");
    const std::string& text = v.get_ref<const std::string&>();
    if (text.empty()) return;

    std::string_view objectPart = text;
    std::string_view classPart;
    // "Body/Turret#Gun" splits into the path "Body/Turret" and the class "Gun"; "#Gun" leaves an
    // empty path, which is normalised to ".".
    if (size_t hash = objectPart.find('#'); hash != std::string_view::npos) {
        classPart = objectPart.substr(hash + 1);
        objectPart = objectPart.substr(0, hash);
        if (kind != ReferenceKind::Component)
            return context->Fail("a reference to an object takes no \"#Class\"");
    }
    // Added first and filled in place: a failed read is dropped with its component entry.
    PendingReference& ref = context->References().Add();
    ref.kind = kind;
    context->WriteWhere(ref.where);
    if (!NormaliseObjectPath(objectPart, ref.objectPath))
        return context->Fail(Quoted(text) + " is not a path inside the template");
    if (!classPart.empty()) {
        ref.exactClass = ComponentRegistry::Find(classPart);
        // An unknown class must fail here, because a null `exactClass` would later be taken to
        // mean that no class was named.
        if (!ref.exactClass) return context->Fail("unknown component class " + Quoted(classPart));
    } else if (text.back() == '#') {
        // Reached by text such as "Body#", where the part after the hash is empty and would
        // otherwise pass as if no class had been asked for.
        return context->Fail(Quoted(text) + " names no class after '#'");
    }
    if (kind == ReferenceKind::Component) {
        // The name serves only the messages. A field's type need not be registered itself, and
        // then its C++ name is used.
        const ComponentClass* own = ComponentRegistry::Find(type);
        // Written into the kept entry's room (a copy moved in would throw that away).
        if (own)
            ref.wantedClass.assign(own->name);
        else
            ref.wantedClass = Demangled(type.name());
    }
    ref.accepts = std::move(accepts);
    ref.assign = std::move(assign);
}

void FieldReader::Read(Ref<Object>& value) {
    // The lambda keeps a reference to the field, so the component, and any list the field sits in,
    // must stay in place until the reference has been assigned.
    ReadReference(ReferenceKind::Object, std::type_index(typeid(Object)), nullptr,
                  [&value](Object* o, Component*) { value = Ref<Object>(o); });
}

void FieldReader::Read(Ref<Node>& value) {
    // This one dereferences the object it is given, so it must not be called with null.
    ReadReference(ReferenceKind::Node, std::type_index(typeid(Node)), nullptr,
                  [&value](Object* o, Component*) { value = Ref<Node>(&o->GetNode()); });
}

void FieldReader::Read(TemplateRef& value) {
    const json& v = *context->values.back();
    // Null and "" reset the field here, whereas in ReadReference they leave it untouched.
    if (v.is_null()) {
        value = TemplateRef{};
        return;
    }
    if (!v.is_string())
        return context->Fail("expected a template's resource path, like \"Effects/Explosion\"");
    const std::string& path = v.get_ref<const std::string&>();
    if (path.empty()) {
        value = TemplateRef{};
        return;
    }
    if (!Resources::IsValidPath(path)) return context->Fail(Quoted(path) + " is not a valid resource path");
    // Only existence is checked here: loading it now could recurse through templates naming each other.
    if (context->isValidating && !Resources::Exists(path))
        return context->Fail("template " + Quoted(path) + " not found (data/templates/" + path + ".json)");
    value = TemplateRef(path);
}

void FieldReader::Read(HandlerBinding& value) {
    const json& v = *context->values.back();
    if (v.is_null()) {
        value = HandlerBinding{};
        return;
    }
    // Filled in a local and moved into `value` at the very end, so a failure on the way leaves the
    // field as it was.
    HandlerBinding binding;
    const char* expected = "expected \"Class.Method\" or { \"target\", \"method\", \"argument\" }";
    if (v.is_string()) {
        binding.method = v.get_ref<const std::string&>();
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string& key = it.key();
            const json& item = it.value();
            if (key == "method") {
                if (!item.is_string()) return context->Fail("method: expected \"Class.Method\"");
                binding.method = item.get_ref<const std::string&>();
            } else if (key == "target") {
                if (!item.is_string()) return context->Fail("target: expected a path inside the template");
                binding.target = item.get_ref<const std::string&>();
            } else if (key == "argument") {
                if (item.is_boolean())
                    binding.argument = item.get<bool>();
                else if (item.is_number_integer()) {
                    // Unsigned values are compared as unsigned, because a huge one read as signed
                    // could come out negative and pass. An integer that does not fit, such as
                    // 2147483648, is refused rather than turned into a float.
                    bool fits = item.is_number_unsigned() ? item.get<unsigned long long>() <= INT32_MAX
                                                          : item.get<long long>() >= INT32_MIN &&
                                                                item.get<long long>() <= INT32_MAX;
                    if (!fits) return context->Fail("argument: integer out of range");
                    binding.argument = static_cast<int>(item.get<long long>());
                } else if (item.is_number())
                    binding.argument = static_cast<float>(item.get<double>());
                else if (item.is_string())
                    binding.argument = item.get<std::string>();
                else if (!item.is_null())
                    return context->Fail("argument: expected a bool, a number or a string");
            } else {
                return context->Fail("unknown key " + Quoted(key) + " in a handler binding");
            }
        }
    } else {
        return context->Fail(expected);
    }
    // Only the plain string form may be empty, meaning no handler. An object without a method goes
    // on and fails the "Class.Method" test below.
    if (binding.method.empty() && v.is_string()) {
        value = HandlerBinding{};
        return;
    }
    std::string_view method = binding.method.Str();
    size_t dot = method.find('.');
    // The split is at the first dot, so "Menu.Open.Now" leaves "Open.Now" as the method, which is
    // no identifier and is refused.
    if (dot == std::string_view::npos || !IsIdentifier(method.substr(0, dot)) ||
        !IsIdentifier(method.substr(dot + 1)))
        return context->Fail(Quoted(binding.method.Str()) + ": " + expected);
    const ComponentClass* cls = ComponentRegistry::Find(method.substr(0, dot));
    if (!cls)
        return context->Fail("unknown component class " + Quoted(method.substr(0, dot)) + " in handler " +
                             Quoted(binding.method.Str()));
    // Tested after the class, so that a misspelt class and a misspelt method get different
    // messages.
    if (!HandlerBinding::IsKnownMethod(binding.method))
        return context->Fail("unknown UI handler " + Quoted(binding.method.Str()) + ": class " +
                             Quoted(method.substr(0, dot)) + " registers no method " +
                             Quoted(method.substr(dot + 1)));
    PendingReference& ref = context->References().Add();
    ref.kind = ReferenceKind::Handler;
    context->WriteWhere(ref.where);
    // NormaliseObjectPath lets '#' through as part of a segment, so it is refused here; the class
    // is already given by the method name.
    if (binding.target.Str().find('#') != std::string::npos ||
        !NormaliseObjectPath(binding.target.Str(), ref.objectPath))
        return context->Fail(Quoted(binding.target.Str()) + " is not a path inside the template");
    // The binding keeps the same normalised path as the pending entry; an empty target becomes
    // ".".
    binding.target = ref.objectPath;
    // `accepts` and `assign` stay null for a handler, so code working through the list must not
    // call them without a test.
    ref.exactClass = cls;
    ref.wantedClass = cls->name;
    value = std::move(binding);
}

// ---------------------------------------------------------------- pending references

PendingReference& PendingReferenceList::Add() {
    // Entries from `used` on are spares left by earlier reads; a new one is made only when they
    // run out.
    if (used == items.size()) {
        items.emplace_back();
    } else {
        // Back to a default-made entry's values; the strings keep their memory.
        PendingReference& r = items[used];
        // A field added to PendingReference must be reset here too, or a reused entry carries its
        // old value into the next read.
        r.kind = FieldReader::ReferenceKind::Object;
        r.where.clear();
        r.objectPath.clear();
        r.scope = nullptr;
        r.exactClass = nullptr;
        r.wantedClass.clear();
        r.accepts = nullptr;
        r.assign = nullptr;
    }
    // Use the returned entry only until the next Add, which may grow the list and move it.
    return items[used++];
}

void PendingReferenceList::Reserve(size_t count, size_t textRoom) {
    // With enough entries already there nothing is done, even if their strings have less room than
    // `textRoom`.
    if (items.size() >= count) return;
    items.reserve(count);
    // The new entries are spares: `used` does not change, so the list is no longer than before to
    // its readers.
    items.resize(count);
    for (PendingReference& r : items) {
        r.where.reserve(textRoom);
        r.objectPath.reserve(textRoom);
        r.wantedClass.reserve(textRoom);
    }
}

// Returns the first component, in the order given, that passes each test that is set, or null when
// there is none. With neither `accepts` nor `exactClass` set, the first one not destroyed is
// taken.
Component* PendingReference::Pick(std::span<Component* const> components) const {
    for (Component* c : components) {
        if (!c || c->IsDestroyed()) continue;
        if (accepts && !accepts(c)) continue;
        // Compares the exact dynamic type, so a class derived from the named one does not match.
        if (exactClass && std::type_index(typeid(*c)) != exactClass->type) continue;
        return c;
    }
    return nullptr;
}

std::string PendingReference::NoMatchMessage() const {
    std::string on = " on \"" + objectPath + "\"";
    if (kind == FieldReader::ReferenceKind::Handler)
        return "no component of class " + wantedClass + on + " for the handler";
    // Both names are given when the data asks for one class and the field for another: "Body#Gun"
    // in a Weapon field reads "no component of class Gun on "Body" that is a Weapon".
    if (exactClass && exactClass->name != wantedClass)
        return "no component of class " + exactClass->name + on + " that is a " + wantedClass;
    return "no component of class " + (exactClass ? exactClass->name : wantedClass) + on;
}

} // namespace engine
