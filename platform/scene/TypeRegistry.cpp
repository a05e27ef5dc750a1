/*
 * Looks up described types and their members by name, and holds the storage that the templates in
 * the header fill. A lookup starts at the type asked about and follows the base pointers until a
 * name matches or the chain ends. The descriptions are heap objects owned by the one registry, so
 * references to them stay good while more types are added. Their member lists are plain vectors,
 * so a type should be fully described before pointers into it are kept, as queued delayed calls
 * do.
 */
#include "platform/scene/TypeRegistry.h"

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Template.h"

namespace platform {

// The derived type is searched before its base, so a field described again under the same name
// hides the inherited one. The result points into the type's vector and would dangle if that type
// gained another field later.
const FieldDesc* TypeInfo::FindField(std::string_view fieldName) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base) {
        for (const FieldDesc& f : t->fields) {
            if (f.name == fieldName) {
                return &f;
            }
        }
    }
    return nullptr;
}

const StaticDesc* TypeInfo::FindStatic(std::string_view fieldName) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base) {
        for (const StaticDesc& f : t->statics) {
            if (f.name == fieldName) {
                return &f;
            }
        }
    }
    return nullptr;
}

const OpDesc* TypeInfo::FindOp(std::string_view opName) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base) {
        for (const OpDesc& op : t->ops) {
            if (op.name == opName) {
                return &op;
            }
        }
    }
    return nullptr;
}

void detail::AddField(TypeInfo& info, std::string_view name, const FieldOps* ops,
                      std::function<void*(Component&)> address) {
    info.fields.push_back({std::string(name), ops, std::move(address), {}});
}

void detail::AddStatic(TypeInfo& info, std::string_view name, const FieldOps* ops, void* address) {
    info.statics.push_back({std::string(name), ops, address});
}

void detail::AddOp(TypeInfo& info, std::string_view name, bool takesInt,
                   std::function<void(Component&, int)> call) {
    info.ops.push_back({std::string(name), takesInt, std::move(call)});
}

// Appends without clearing, so a caller that reuses a vector empties it first, as
// World::Instantiate does for each component.
void TypeInfo::AllFields(std::vector<const FieldDesc*>& out) const {
    if (base != nullptr) {
        base->AllFields(out);
    }
    for (const FieldDesc& f : fields) {
        out.push_back(&f);
    }
}

// Types compare by address, which works because a type's slot hands out one description.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base) {
        if (t == &other) {
            return true;
        }
    }
    return false;
}

// Looks at the root's own components, not at its children, and writes the reason only on failure.
bool RootCarries(const TemplateRef& tmpl, const TypeInfo& type, std::string& why) {
    if (!tmpl || tmpl.tmpl->root == nullptr) {
        return true;
    }
    for (const auto& component : tmpl.tmpl->root->Components()) {
        if (type.isInstance(*component)) {
            return true;
        }
    }
    why = "template " + QuoteText(tmpl.tmpl->name) + " has no " + type.name + " component";
    return false;
}

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    for (const auto& t : types_) {
        if (t->name == name) {
            return t.get();
        }
    }
    return nullptr;
}

// Does not look for duplicates; Register and RegisterAbstract call Find first.
TypeInfo& TypeRegistry::Add(std::string name, const std::type_info& /*type*/) {
    types_.push_back(std::make_unique<TypeInfo>());
    types_.back()->name = std::move(name);
    return *types_.back();
}

} // namespace platform
