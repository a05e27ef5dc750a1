#pragma once
// How each kind of described field is read from scene data and from text, printed, and copied
// (with references remapped when a template is copied). A field's C++ type picks its kind:
// bool, int32_t, float, std::string, glm::vec3, a registered enum, Ref<GameObject>,
// Ref<SomeComponent>, TemplateRef, or std::vector of any of these.

#include "platform/scene/Object.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

class GameObject;
class Component;
struct Template;
struct TypeInfo;

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec3,
    Color,
    Enum,
    ObjectRef,
    ComponentRef,
    TemplateRef,
    Array
};

// A colour with alpha, 0..1 per channel. Scene data writes it "#RRGGBB" or "#RRGGBBAA", or
// as an array [r, g, b] / [r, g, b, a] of 0..1 values.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    glm::vec4 Vec4() const { return {r, g, b, a}; }
    bool operator==(const Color&) const = default;
};
bool ParseColorText(std::string_view text, Color& out);

// A reference to a template by name; copies of it are made with World::Instantiate.
struct TemplateRef {
    const Template* tmpl = nullptr;
    explicit operator bool() const { return tmpl != nullptr; }
    bool operator==(const TemplateRef&) const = default;
};

struct EnumDesc {
    struct Entry {
        std::string name;
        int value;
    };
    std::string name;
    std::vector<Entry> entries;
    const Entry* ByName(std::string_view n) const;
    const Entry* ByValue(int v) const;
};
template <class E> struct EnumSlot { static inline const EnumDesc* desc = nullptr; };

// A read-only view of one value of scene data (the loader wraps its JSON in it), so that
// component headers need not see the JSON library.
class DataValue {
public:
    virtual ~DataValue() = default;
    virtual bool IsNull() const = 0;
    virtual bool IsBool() const = 0;
    virtual bool IsNumber() const = 0;
    virtual bool IsInteger() const = 0;
    virtual bool IsString() const = 0;
    virtual bool IsArray() const = 0;
    virtual bool GetBool() const = 0;
    virtual double GetNumber() const = 0;
    virtual int64_t GetInteger() const = 0;
    virtual std::string GetString() const = 0;
    virtual size_t Size() const = 0;
    // Calls visit(element) for element i; a view is only valid during the call.
    virtual bool VisitElement(size_t i, bool (*visit)(const DataValue&, void*),
                              void* context) const = 0;
};

// Finds what references name: objects by path (the loader) or by name (the script driver),
// and templates by name. Returns null when nothing has that name.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    virtual GameObject* ResolveObject(std::string_view path) = 0;
    virtual const Template* ResolveTemplate(std::string_view name) = 0;
};

// Maps an object or component of a template to its counterpart in the copy; anything
// outside the template maps to itself.
class RefRemap {
public:
    virtual ~RefRemap() = default;
    virtual Object* Map(Object* original) const = 0;
};

struct FieldOps {
    FieldKind kind;
    std::string (*typeName)();
    void (*format)(const void* field, std::string& out);
    bool (*fromData)(void* field, const DataValue& value, RefResolver& resolver,
                     std::string& error);
    bool (*fromText)(void* field, std::string_view text, RefResolver& resolver, std::string& error);
    void (*copy)(void* dst, const void* src, const RefRemap* remap);
};

// Plain helpers the field kinds share.
std::string FormatFloat(float v);
bool ParseFloatText(std::string_view text, float& out);
bool ParseIntText(std::string_view text, int64_t& out);
// False for a number no float holds (beyond its range, infinite or not a number).
bool FitFloat(double v, float& out);
std::string_view TrimText(std::string_view text);
// A bad value as error lines quote it: in double quotes, cut to its first 200 characters
// ("..." marks the cut), so hostile content cannot make a line of megabytes.
std::string QuoteText(std::string_view text);
const std::string& TemplateName(const Template* t);
Component* FindComponentOf(GameObject& object, bool (*isA)(const Component&));
std::string ObjectNameOf(const Object* object);

template <class T> struct FieldTraits;

template <class T> const FieldOps& FieldOpsFor() {
    using Tr = FieldTraits<T>;
    static const FieldOps ops{
        Tr::kKind,
        &Tr::TypeName,
        [](const void* f, std::string& out) { Tr::Format(*static_cast<const T*>(f), out); },
        [](void* f, const DataValue& v, RefResolver& r, std::string& e) {
            return Tr::FromData(*static_cast<T*>(f), v, r, e);
        },
        [](void* f, std::string_view t, RefResolver& r, std::string& e) {
            return Tr::FromText(*static_cast<T*>(f), t, r, e);
        },
        [](void* d, const void* s, const RefRemap* m) {
            Tr::Copy(*static_cast<T*>(d), *static_cast<const T*>(s), m);
        },
    };
    return ops;
}

template <> struct FieldTraits<bool> {
    static constexpr FieldKind kKind = FieldKind::Bool;
    static std::string TypeName() { return "bool"; }
    static void Format(bool v, std::string& out) { out = v ? "true" : "false"; }
    static bool FromData(bool& f, const DataValue& v, RefResolver&, std::string& e);
    static bool FromText(bool& f, std::string_view t, RefResolver&, std::string& e);
    static void Copy(bool& d, bool s, const RefRemap*) { d = s; }
};

template <> struct FieldTraits<int32_t> {
    static constexpr FieldKind kKind = FieldKind::Int;
    static std::string TypeName() { return "int"; }
    static void Format(int32_t v, std::string& out) { out = std::to_string(v); }
    static bool FromData(int32_t& f, const DataValue& v, RefResolver&, std::string& e);
    static bool FromText(int32_t& f, std::string_view t, RefResolver&, std::string& e);
    static void Copy(int32_t& d, int32_t s, const RefRemap*) { d = s; }
};

template <> struct FieldTraits<float> {
    static constexpr FieldKind kKind = FieldKind::Float;
    static std::string TypeName() { return "float"; }
    static void Format(float v, std::string& out) { out = FormatFloat(v); }
    static bool FromData(float& f, const DataValue& v, RefResolver&, std::string& e);
    static bool FromText(float& f, std::string_view t, RefResolver&, std::string& e);
    static void Copy(float& d, float s, const RefRemap*) { d = s; }
};

template <> struct FieldTraits<std::string> {
    static constexpr FieldKind kKind = FieldKind::String;
    static std::string TypeName() { return "string"; }
    static void Format(const std::string& v, std::string& out) { out = v; }
    static bool FromData(std::string& f, const DataValue& v, RefResolver&, std::string& e);
    static bool FromText(std::string& f, std::string_view t, RefResolver&, std::string&) {
        f = std::string(t);
        return true;
    }
    static void Copy(std::string& d, const std::string& s, const RefRemap*) { d = s; }
};

template <> struct FieldTraits<glm::vec3> {
    static constexpr FieldKind kKind = FieldKind::Vec3;
    static std::string TypeName() { return "vec3"; }
    static void Format(const glm::vec3& v, std::string& out);
    static bool FromData(glm::vec3& f, const DataValue& v, RefResolver&, std::string& e);
    static bool FromText(glm::vec3& f, std::string_view t, RefResolver&, std::string& e);
    static void Copy(glm::vec3& d, const glm::vec3& s, const RefRemap*) { d = s; }
};

template <> struct FieldTraits<Color> {
    static constexpr FieldKind kKind = FieldKind::Color;
    static std::string TypeName() { return "color"; }
    static void Format(const Color& v, std::string& out);
    static bool FromData(Color& f, const DataValue& v, RefResolver&, std::string& e);
    static bool FromText(Color& f, std::string_view t, RefResolver&, std::string& e);
    static void Copy(Color& d, const Color& s, const RefRemap*) { d = s; }
};

template <> struct FieldTraits<TemplateRef> {
    static constexpr FieldKind kKind = FieldKind::TemplateRef;
    static std::string TypeName() { return "template"; }
    static void Format(const TemplateRef& v, std::string& out) {
        out = v.tmpl != nullptr ? TemplateName(v.tmpl) : "null";
    }
    static bool FromData(TemplateRef& f, const DataValue& v, RefResolver& r, std::string& e);
    static bool FromText(TemplateRef& f, std::string_view t, RefResolver& r, std::string& e);
    static void Copy(TemplateRef& d, const TemplateRef& s, const RefRemap*) { d = s; }
};

// Enumerations print and read by name; scene data may also give the number.
bool EnumFromData(const EnumDesc* desc, int& out, const DataValue& v, std::string& e);
bool EnumFromText(const EnumDesc* desc, int& out, std::string_view t, std::string& e);
void EnumFormat(const EnumDesc* desc, int value, std::string& out);

template <class E>
requires std::is_enum_v<E>
struct FieldTraits<E> {
    static constexpr FieldKind kKind = FieldKind::Enum;
    static std::string TypeName() {
        return EnumSlot<E>::desc != nullptr ? EnumSlot<E>::desc->name : "enum";
    }
    static void Format(E v, std::string& out) {
        EnumFormat(EnumSlot<E>::desc, static_cast<int>(v), out);
    }
    static bool FromData(E& f, const DataValue& v, RefResolver&, std::string& e) {
        int value = 0;
        if (!EnumFromData(EnumSlot<E>::desc, value, v, e)) {
            return false;
        }
        f = static_cast<E>(value);
        return true;
    }
    static bool FromText(E& f, std::string_view t, RefResolver&, std::string& e) {
        int value = 0;
        if (!EnumFromText(EnumSlot<E>::desc, value, t, e)) {
            return false;
        }
        f = static_cast<E>(value);
        return true;
    }
    static void Copy(E& d, E s, const RefRemap*) { d = s; }
};

// Object references read a path in scene data, a name in text, or null.
bool ObjectFromData(GameObject*& out, const DataValue& v, RefResolver& r, std::string& e);
bool ObjectFromText(GameObject*& out, std::string_view t, RefResolver& r, std::string& e);

template <class T>
requires std::is_base_of_v<Object, T>
struct FieldTraits<Ref<T>> {
    static constexpr bool kIsObject = std::is_same_v<T, GameObject>;
    static constexpr FieldKind kKind = kIsObject ? FieldKind::ObjectRef : FieldKind::ComponentRef;
    static std::string TypeName();
    static void Format(const Ref<T>& v, std::string& out) { out = ObjectNameOf(v.Get()); }
    static bool Resolve(Ref<T>& f, GameObject* object, std::string& e);
    static bool FromData(Ref<T>& f, const DataValue& v, RefResolver& r, std::string& e) {
        GameObject* object = nullptr;
        return ObjectFromData(object, v, r, e) && Resolve(f, object, e);
    }
    static bool FromText(Ref<T>& f, std::string_view t, RefResolver& r, std::string& e) {
        GameObject* object = nullptr;
        return ObjectFromText(object, t, r, e) && Resolve(f, object, e);
    }
    static void Copy(Ref<T>& d, const Ref<T>& s, const RefRemap* m) {
        T* target = s.Get();
        if (m != nullptr && target != nullptr) {
            target = static_cast<T*>(m->Map(target));
        }
        d = Ref<T>(target);
    }
};

bool ArrayFromText(std::string_view text, std::vector<std::string_view>& items, std::string& e);

template <class T> struct FieldTraits<std::vector<T>> {
    static constexpr FieldKind kKind = FieldKind::Array;
    static std::string TypeName() { return FieldTraits<T>::TypeName() + "[]"; }
    static void Format(const std::vector<T>& v, std::string& out) {
        out = "[";
        std::string item;
        for (size_t i = 0; i < v.size(); ++i) {
            FieldTraits<T>::Format(v[i], item);
            out += (i == 0 ? "" : ", ") + item;
        }
        out += "]";
    }
    static bool FromData(std::vector<T>& f, const DataValue& v, RefResolver& r, std::string& e) {
        if (!v.IsArray()) {
            e = "expected an array";
            return false;
        }
        std::vector<T> items(v.Size());
        struct Ctx {
            T* item;
            RefResolver* r;
            std::string* e;
        };
        for (size_t i = 0; i < items.size(); ++i) {
            Ctx ctx{&items[i], &r, &e};
            const bool ok = v.VisitElement(
                i,
                [](const DataValue& el, void* p) {
                    auto* c = static_cast<Ctx*>(p);
                    return FieldTraits<T>::FromData(*c->item, el, *c->r, *c->e);
                },
                &ctx);
            if (!ok) {
                e = "element " + std::to_string(i) + ": " + e;
                return false;
            }
        }
        f = std::move(items);
        return true;
    }
    static bool FromText(std::vector<T>& f, std::string_view t, RefResolver& r, std::string& e) {
        std::vector<std::string_view> parts;
        if (!ArrayFromText(t, parts, e)) {
            return false;
        }
        std::vector<T> items(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!FieldTraits<T>::FromText(items[i], parts[i], r, e)) {
                e = "element " + std::to_string(i) + ": " + e;
                return false;
            }
        }
        f = std::move(items);
        return true;
    }
    static void Copy(std::vector<T>& d, const std::vector<T>& s, const RefRemap* m) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            FieldTraits<T>::Copy(d[i], s[i], m);
        }
    }
};

} // namespace platform
