#pragma once
// The type registry: each component class describes itself once — its name, a factory, its
// fields, its process-wide (static) fields and its operations — under the exact names the
// game's data uses. The scene loader, button wiring, by-name messages, delayed calls, template
// copies and the script driver all go through it.
//
//   void MYThing::Describe(TypeBuilder<MYThing>& t) {
//       t.Field("speed", &MYThing::speed);
//       t.Static("Instance", &MYThing::Instance);
//       t.Op("Restart", &MYThing::Restart);      // void()
//       t.Op("SetShip", &MYThing::SetShip);      // void(int)
//   }
//   registry.Register<MYThing>("MYThing");

#include "platform/scene/FieldTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace platform {

class Component;

struct FieldDesc {
    std::string name;
    const FieldOps* ops = nullptr;
    // Address of the field inside a component of the described type.
    std::function<void*(Component&)> address;
    // Optional: what a value read from a scene file must also satisfy (see TemplateWith);
    // false with the reason fails the file.
    std::function<bool(const void* field, std::string& why)> check;
};

struct StaticDesc {
    std::string name;
    const FieldOps* ops = nullptr;
    void* address = nullptr;
};

struct OpDesc {
    std::string name;
    bool takesInt = false;
    std::function<void(Component&, int)> call;
};

struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> factory; // empty for abstract types
    const TypeInfo* base = nullptr;
    std::vector<FieldDesc> fields;
    std::vector<StaticDesc> statics;
    std::vector<OpDesc> ops;
    // True when the component is of this type or one derived from it.
    std::function<bool(const Component&)> isInstance;

    // Lookups walk up to the base types.
    const FieldDesc* FindField(std::string_view fieldName) const;
    const StaticDesc* FindStatic(std::string_view fieldName) const;
    const OpDesc* FindOp(std::string_view opName) const;
    // Every field, base types' first, in declaration order.
    void AllFields(std::vector<const FieldDesc*>& out) const;
    bool IsA(const TypeInfo& other) const;
};

template <class T> struct TypeSlot { static inline TypeInfo* info = nullptr; };
template <class T> const TypeInfo& TypeOf();
// True when the template (if any) has a component of the type on its root; else false with
// the reason.
bool RootCarries(const TemplateRef& tmpl, const TypeInfo& type, std::string& why);

namespace detail {
// Out of line, so that a type's description (dozens of fields, all run at start-up) is a row
// of short calls rather than a vector's growth written out again for every field.
void AddField(TypeInfo& info, std::string_view name, const FieldOps* ops,
              std::function<void*(Component&)> address);
void AddStatic(TypeInfo& info, std::string_view name, const FieldOps* ops, void* address);
void AddOp(TypeInfo& info, std::string_view name, bool takesInt,
           std::function<void(Component&, int)> call);
} // namespace detail

template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F> TypeBuilder& Field(std::string_view name, F T::*member) {
        detail::AddField(info_, name, &FieldOpsFor<F>(), [member](Component& c) {
            return static_cast<void*>(&(static_cast<T&>(c).*member));
        });
        return *this;
    }
    // A template field whose template's root must carry a component of type C (e.g. the
    // pieces the session controller lays must be tunnel pieces): a scene file naming a
    // template without one fails to load. No template (null) is allowed.
    template <class C> TypeBuilder& TemplateWith(std::string_view name, TemplateRef T::*member) {
        Field(name, member);
        info_.fields.back().check = [](const void* field, std::string& why) {
            return RootCarries(*static_cast<const TemplateRef*>(field), TypeOf<C>(), why);
        };
        return *this;
    }
    template <class F> TypeBuilder& Static(std::string_view name, F* address) {
        detail::AddStatic(info_, name, &FieldOpsFor<F>(), address);
        return *this;
    }
    TypeBuilder& Op(std::string_view name, void (T::*op)()) {
        detail::AddOp(info_, name, false, [op](Component& c, int) { (static_cast<T&>(c).*op)(); });
        return *this;
    }
    TypeBuilder& Op(std::string_view name, void (T::*op)(int)) {
        detail::AddOp(info_, name, true,
                      [op](Component& c, int v) { (static_cast<T&>(c).*op)(v); });
        return *this;
    }

private:
    TypeInfo& info_;
};

class TypeRegistry {
public:
    static TypeRegistry& Instance();

    // Registers T under `name`; T::Describe(TypeBuilder<T>&) is called when T has one.
    // Base is a registered component type T derives from (its fields and operations are
    // inherited). Registering the same name again keeps the first registration.
    template <class T, class Base = void> TypeInfo& Register(std::string name);
    // An abstract base that is never created from data.
    template <class T> TypeInfo& RegisterAbstract(std::string name);

    const TypeInfo* Find(std::string_view name) const;
    const std::vector<std::unique_ptr<TypeInfo>>& Types() const { return types_; }

    // The description of T, registered or not (unregistered types get a bare one, so that
    // test and engine-internal components need no registration).
    template <class T> const TypeInfo& Of();

    // Registers an enumeration's names and values.
    template <class E> void Enum(std::string name, std::vector<EnumDesc::Entry> entries);

private:
    TypeInfo& Add(std::string name, const std::type_info& type);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::vector<std::unique_ptr<EnumDesc>> enums_;
};

template <class T> const TypeInfo& TypeOf() {
    return TypeRegistry::Instance().Of<T>();
}

namespace detail {
template <class T>
concept Describable = requires(TypeBuilder<T>& b) {
    T::Describe(b);
};
} // namespace detail

template <class T, class Base> TypeInfo& TypeRegistry::Register(std::string name) {
    if (const TypeInfo* existing = Find(name)) {
        return const_cast<TypeInfo&>(*existing);
    }
    TypeInfo& info = Add(std::move(name), typeid(T));
    info.factory = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    if constexpr (!std::is_void_v<Base>) {
        info.base = &Of<Base>();
    }
    TypeSlot<T>::info = &info;
    if constexpr (detail::Describable<T>) {
        TypeBuilder<T> builder(info);
        T::Describe(builder);
    }
    return info;
}

template <class T> TypeInfo& TypeRegistry::RegisterAbstract(std::string name) {
    if (const TypeInfo* existing = Find(name)) {
        return const_cast<TypeInfo&>(*existing);
    }
    TypeInfo& info = Add(std::move(name), typeid(T));
    info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    TypeSlot<T>::info = &info;
    if constexpr (detail::Describable<T>) {
        TypeBuilder<T> builder(info);
        T::Describe(builder);
    }
    return info;
}

template <class T> const TypeInfo& TypeRegistry::Of() {
    if (TypeSlot<T>::info == nullptr) {
        TypeInfo& info = Add(typeid(T).name(), typeid(T));
        info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        TypeSlot<T>::info = &info;
    }
    return *TypeSlot<T>::info;
}

template <class E> void TypeRegistry::Enum(std::string name, std::vector<EnumDesc::Entry> entries) {
    if (EnumSlot<E>::desc != nullptr) {
        return;
    }
    enums_.push_back(std::make_unique<EnumDesc>(EnumDesc{std::move(name), std::move(entries)}));
    EnumSlot<E>::desc = enums_.back().get();
}

} // namespace platform
