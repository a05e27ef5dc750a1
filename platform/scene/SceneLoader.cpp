#include "platform/scene/SceneLoader.h"

#include "platform/log/Log.h"
#include "platform/scene/TypeRegistry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <vector>

#if defined(__linux__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

namespace platform {
namespace {

// The values of a parsed file (about a megabyte for the Game scene, in tens of thousands of
// small pieces) live in blocks of their own, taken from the system and given back whole when
// the file has been built. From the general heap they left about a megabyte of free holes
// there, resident at the first menu frame, between the objects built after them; and taking
// them apart one by one cost about a millisecond.
class DocumentArena {
public:
    DocumentArena() = default;
    DocumentArena(const DocumentArena&) = delete;
    DocumentArena& operator=(const DocumentArena&) = delete;
    ~DocumentArena() {
        for (const Block& b : blocks_) {
            Release(b);
        }
    }

    void* Allocate(std::size_t n, std::size_t align) {
        std::size_t at = (used_ + align - 1) & ~(align - 1);
        if (blocks_.empty() || at + n > blocks_.back().size) {
            // Only the pages written to become resident, so a block may be generous.
            const std::size_t size = std::max(kBlock, (n + align + kPage - 1) & ~(kPage - 1));
            blocks_.push_back({Reserve(size), size});
            at = 0;
        }
        used_ = at + n;
        return blocks_.back().base + at;
    }
    bool Holds(const void* p) const {
        const auto* c = static_cast<const char*>(p);
        return std::any_of(blocks_.begin(), blocks_.end(),
                           [c](const Block& b) { return c >= b.base && c < b.base + b.size; });
    }

private:
    struct Block {
        char* base;
        std::size_t size;
    };
    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

#if defined(__linux__) || defined(__APPLE__)
    // Straight from the system: a block of malloc's would raise its threshold for mapping
    // large blocks once freed, and later ones would come from the heap after all.
    static char* Reserve(std::size_t size) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return static_cast<char*>(p);
    }
    static void Release(const Block& b) {
        munmap(b.base, b.size);
    }
#else
    static char* Reserve(std::size_t size) {
        return static_cast<char*>(::operator new (size, std::align_val_t{kPage}));
    }
    static void Release(const Block& b) {
        ::operator delete (b.base, std::align_val_t{kPage});
    }
#endif

    std::vector<Block> blocks_;
    std::size_t used_ = 0;
};

// The arena the JSON values made or taken apart on this thread belong to, while one is set.
thread_local DocumentArena* tArena = nullptr;

// Sets the arena of one document for a scope: reading a file and parsing it are inside one, so
// that what the library allocates meanwhile goes to the document's arena and its frees of the
// arena's memory are left to the arena. Building from the values only reads them, through const
// access, which neither allocates nor frees any of theirs; the arena lets go of them whole.
class ArenaScope {
public:
    explicit ArenaScope(DocumentArena& arena) : previous_(tArena) { tArena = &arena; }
    ~ArenaScope() { tArena = previous_; }
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;

private:
    DocumentArena* previous_;
};

template <typename T> struct DocumentAllocator {
    using value_type = T;
    DocumentAllocator() = default;
    template <typename U> DocumentAllocator(const DocumentAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (tArena == nullptr) {
            return std::allocator<T>{}.allocate(n);
        }
        return static_cast<T*>(tArena->Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        if (tArena == nullptr || !tArena->Holds(p)) {
            std::allocator<T>{}.deallocate(p, n);
        }
    }
    template <typename U> bool operator==(const DocumentAllocator<U>&) const { return true; }
    template <typename U> bool operator!=(const DocumentAllocator<U>&) const { return false; }
};

using Json =
    nlohmann::basic_json<std::map, std::vector,
                         std::basic_string<char, std::char_traits<char>, DocumentAllocator<char>>,
                         bool, std::int64_t, std::uint64_t, double, DocumentAllocator>;

// Far beyond any real content; a deeper file is refused before the recursive build could
// exhaust the stack.
constexpr int kMaxDepth = 64;
// Library messages can quote a whole bad token; a line keeps this much of one.
constexpr size_t kMaxMessage = 300;

// A float that is a whole number within int64's range; larger ones would not convert.
bool IsWholeInt64(double value) {
    // 9.2e18 sits just under 2^63 (about 9.223e18), beyond which the cast to int64 is undefined.
    // 3.0 passes, 2.5 fails because its truncation is 2, and 1e19 fails on range.
    return std::isfinite(value) && value >= -9.2e18 && value <= 9.2e18 &&
           value == std::trunc(value);
}

// Shows one JSON value to the field readers. It only borrows the value, so it must not outlive the
// document. Ask the matching Is method before a getter: GetString on a number, for one, throws a
// library exception.
class JsonValue final : public DataValue {
public:
    explicit JsonValue(const Json& j) : j_(j) {}
    bool IsNull() const override { return j_.is_null(); }
    bool IsBool() const override { return j_.is_boolean(); }
    bool IsNumber() const override { return j_.is_number(); }
    bool IsInteger() const override {
        if (j_.is_number_integer()) {
            return true;
        }
        // 3.0 in a file is an integer to a person writing it.
        return j_.is_number_float() && IsWholeInt64(j_.get<double>());
    }
    bool IsString() const override { return j_.is_string(); }
    bool IsArray() const override { return j_.is_array(); }
    bool GetBool() const override { return j_.get<bool>(); }
    double GetNumber() const override { return j_.get<double>(); }
    int64_t GetInteger() const override {
        // Call this only after IsInteger said yes: 3.0 then gives 3, while the cast would drop the
        // fraction of 2.5.
        return j_.is_number_integer() ? j_.get<int64_t>() : static_cast<int64_t>(j_.get<double>());
    }
    std::string GetString() const override { return j_.get<std::string>(); }
    size_t Size() const override { return j_.is_array() ? j_.size() : 0; }
    bool VisitElement(size_t i, bool (*visit)(const DataValue&, void*), void* ctx) const override {
        // The wrapper lives on this stack frame, so a visitor must not keep it after the call.
        JsonValue el(j_.at(i));
        return visit(el, ctx);
    }

private:
    const Json& j_;
};

// A plain file in one read of its size; anything else (or a file that changed size
// meanwhile) streamed as it comes.
template <typename Text> bool ReadFile(const std::string& path, Text& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::is_regular_file(path, ec)
                                    ? std::filesystem::file_size(path, ec)
                                    : std::uintmax_t{0};
    if (!ec && size > 0 && size < (std::uintmax_t{1} << 31)) {
        out.resize(static_cast<std::size_t>(size));
        if (in.read(out.data(), static_cast<std::streamsize>(size)) &&
            in.peek() == std::char_traits<char>::eof()) {
            return true;
        }
        in.clear();
        in.seekg(0);
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string all = ss.str();
    out.assign(all.begin(), all.end());
    return true;
}

// One object of a file as it is built: the made object, its path, its JSON.
struct Node {
    GameObject* object;
    std::string path;
    // Points into the parsed document, which must neither move nor be freed before SetFields has
    // run.
    const Json* json;
};

// Builds the objects of one file (a scene's top level, or one template's root), then sets
// their fields once every object of the file exists, so references may point forward.
class FileBuilder final : public RefResolver {
public:
    // Needs either a world or a template: with a null world, MakeObject adds to the template.
    FileBuilder(std::string label, World* world, Template* tmpl, const SceneLoader& loader)
        : label_(std::move(label)), world_(world), tmpl_(tmpl), loader_(loader) {}

    bool BuildObject(const Json& j, GameObject* parent, const std::string& parentPath,
                     std::string& error, int depth = 0);
    bool SetFields(std::string& error);
    const std::vector<GameObject*>& Roots() const { return roots_; }
    const std::string& Label() const { return label_; }
    const std::vector<Node>& Nodes() const { return nodes_; }

    GameObject* ResolveObject(std::string_view path) override;
    const Template* ResolveTemplate(std::string_view name) override {
        return loader_.FindTemplate(name);
    }

private:
    std::string Fail(const std::string& path, const std::string& what) const {
        return label_ + ": " + (path.empty() ? std::string("(top)") : path) + ": " + what;
    }
    bool ReadPlacement(const Json& j, GameObject& o, const std::string& path, std::string& error);
    bool AddComponents(const Json& j, GameObject& o, const std::string& path, std::string& error);
    bool BuildCopy(const Json& j, GameObject* parent, const std::string& path, std::string& error);
    GameObject* MakeObject(std::string name, GameObject* parent);

    std::string label_;
    World* world_;
    Template* tmpl_;
    const SceneLoader& loader_;
    // Parentless objects in file order, template copies included. Paths start from these, and a
    // failed scene load destroys these.
    std::vector<GameObject*> roots_;
    // Only objects spelled out in the file; a template copy gets no entry, so SetFields leaves its
    // fields alone.
    std::vector<Node> nodes_;
};

// Returns a borrowed pointer. In a template each object sits behind a unique_ptr, so its address
// holds while the vector grows, and parents and nodes_ can keep raw pointers to it.
GameObject* FileBuilder::MakeObject(std::string name, GameObject* parent) {
    if (world_ != nullptr) {
        return world_->CreateObject(std::move(name),
                                    parent != nullptr ? &parent->transform() : nullptr);
    }
    tmpl_->objects.push_back(std::make_unique<GameObject>(nullptr, std::move(name)));
    GameObject* o = tmpl_->objects.back().get();
    if (parent != nullptr) {
        o->transform().SetParent(&parent->transform(), false);
    }
    return o;
}

bool ReadVec3(const Json& j, glm::vec3& out) {
    if (!j.is_array() || j.size() != 3) {
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number() ||
            !FitFloat(j[i].get<double>(), out[static_cast<glm::length_t>(i)])) {
            return false;
        }
    }
    return true;
}

// Applies the placement keys that plain objects and template copies share. An absent key changes
// nothing, so a new object keeps its defaults and a copy its template's values. `active` is
// accepted here but applied later by the callers.
bool FileBuilder::ReadPlacement(const Json& j, GameObject& o, const std::string& path,
                                std::string& error) {
    // Includes the keys other methods read, because a key outside this list is an error: a
    // misspelt "postion" fails the load instead of being ignored.
    static const char* kKeys[] = {"name",     "tag",   "layer",      "active",   "position",
                                  "rotation", "scale", "components", "children", "template"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::none_of(std::begin(kKeys), std::end(kKeys),
                         [&](const char* k) { return it.key() == k; })) {
            error = Fail(path, "unknown key " + QuoteText(it.key()));
            return false;
        }
    }
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) {
            error = Fail(path, "tag: expected a string");
            return false;
        }
        o.SetTag(j["tag"].get<std::string>());
    }
    if (j.contains("layer")) {
        if (!j["layer"].is_number_integer() || j["layer"].get<int>() < 0 ||
            j["layer"].get<int>() > 31) {
            error = Fail(path, "layer: expected an integer from 0 to 31");
            return false;
        }
        o.SetLayer(j["layer"].get<int>());
    }
    glm::vec3 v{0.0f};
    if (j.contains("position")) {
        if (!ReadVec3(j["position"], v)) {
            error = Fail(path, "position: expected an array of three numbers");
            return false;
        }
        o.transform().SetLocalPosition(v);
    }
    if (j.contains("rotation")) {
        if (!ReadVec3(j["rotation"], v)) {
            error = Fail(path, "rotation: expected an array of three numbers");
            return false;
        }
        o.transform().SetLocalEulerAngles(v);
    }
    if (j.contains("scale")) {
        if (!ReadVec3(j["scale"], v)) {
            error = Fail(path, "scale: expected an array of three numbers");
            return false;
        }
        o.transform().SetLocalScale(v);
    }
    return true;
}

// Creates components in file order and sets their enabled flags, but leaves field values to
// SetFields, as a reference may name an object not built yet. SetFields matches entries to
// components by position, so the order here matters.
bool FileBuilder::AddComponents(const Json& j, GameObject& o, const std::string& path,
                                std::string& error) {
    if (!j.contains("components")) {
        return true;
    }
    if (!j["components"].is_array()) {
        error = Fail(path, "components: expected an array");
        return false;
    }
    for (const Json& cj : j["components"]) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            error = Fail(path, "components: each needs a \"type\"");
            return false;
        }
        const std::string typeName = cj["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
        if (type == nullptr || !type->factory) {
            error = Fail(path, "unknown component type " + QuoteText(typeName));
            return false;
        }
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields") {
                error = Fail(path, typeName + ": unknown key " + QuoteText(it.key()));
                return false;
            }
        }
        Component* c = o.AddComponent(*type);
        if (cj.contains("enabled")) {
            if (!cj["enabled"].is_boolean()) {
                error = Fail(path, typeName + ".enabled: expected true or false");
                return false;
            }
            c->SetEnabled(cj["enabled"].get<bool>());
        }
        // Checked now because SetFields walks the fields without testing their shape again.
        if (cj.contains("fields") && !cj["fields"].is_object()) {
            error = Fail(path, typeName + ".fields: expected an object");
            return false;
        }
    }
    return true;
}

// Builds one object, then its children by recursion. Paths grow by name, so "Play" under
// "Canvas/Menu" becomes "Canvas/Menu/Play" in error lines. On false, whatever was already built
// stays for the caller to remove.
bool FileBuilder::BuildObject(const Json& j, GameObject* parent, const std::string& parentPath,
                              std::string& error, int depth) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
        error = Fail(parentPath, "every object needs a \"name\"");
        return false;
    }
    const std::string name = j["name"].get<std::string>();
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    if (j.contains("template")) {
        return BuildCopy(j, parent, path, error);
    }
    GameObject* o = MakeObject(name, parent);
    // Recorded before the steps below can fail, so the cleanup of a failed scene finds this root.
    if (parent == nullptr) {
        roots_.push_back(o);
    }
    nodes_.push_back({o, path, &j});
    if (!ReadPlacement(j, *o, path, error) || !AddComponents(j, *o, path, error)) {
        return false;
    }
    if (j.contains("children")) {
        if (!j["children"].is_array()) {
            error = Fail(path, "children: expected an array");
            return false;
        }
        // Top-level objects have depth 0, so the deepest allowed is 63: there the sum is 64 and a
        // child is refused, though an empty array passes.
        if (depth + 1 >= kMaxDepth && !j["children"].empty()) {
            error =
                Fail(path, "children: nested deeper than " + std::to_string(kMaxDepth) + " levels");
            return false;
        }
        for (const Json& child : j["children"]) {
            if (!BuildObject(child, o, path, error, depth + 1)) {
                return false;
            }
        }
    }
    // Switched off last, so that building the children saw an ordinary parent.
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) {
            error = Fail(path, "active: expected true or false");
            return false;
        }
        o->SetActive(j["active"].get<bool>());
    }
    return true;
}

// A copy of a template placed in a scene: the node may rename it and override its placement,
// tag, layer and active flag; its fields are the template's.
bool FileBuilder::BuildCopy(const Json& j, GameObject* parent, const std::string& path,
                            std::string& error) {
    // A null world means a template is being built. With copies refused here, building one
    // template does not depend on another being made first.
    if (world_ == nullptr) {
        error = Fail(path, "template: a template cannot hold a copy of another template");
        return false;
    }
    for (const char* key : {"components", "children"}) {
        if (j.contains(key)) {
            error = Fail(path, std::string(key) + ": a template copy takes the template's own");
            return false;
        }
    }
    if (!j["template"].is_string()) {
        error = Fail(path, "template: expected a template name");
        return false;
    }
    const std::string tmplName = j["template"].get<std::string>();
    const Template* tmpl = loader_.FindTemplate(tmplName);
    if (tmpl == nullptr) {
        error = Fail(path, "template: no template " + QuoteText(tmplName));
        return false;
    }
    // Reached only once the template is known, so a bad name creates nothing. The copy is renamed
    // at once, and references find it by its new name.
    GameObject* o = world_->Instantiate(*tmpl, parent != nullptr ? &parent->transform() : nullptr);
    o->SetName(j["name"].get<std::string>());
    if (parent == nullptr) {
        roots_.push_back(o);
    }
    if (!ReadPlacement(j, *o, path, error)) {
        return false;
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) {
            error = Fail(path, "active: expected true or false");
            return false;
        }
        o->SetActive(j["active"].get<bool>());
    }
    return true;
}

bool FileBuilder::SetFields(std::string& error) {
    for (const Node& node : nodes_) {
        const Json& j = *node.json;
        if (!j.contains("components")) {
            continue;
        }
        const auto& components = node.object->Components();
        size_t index = 0;
        for (const Json& cj : j["components"]) {
            Component& c = *components[index++];
            if (!cj.contains("fields")) {
                continue;
            }
            for (auto it = cj["fields"].begin(); it != cj["fields"].end(); ++it) {
                const std::string where = c.Type().name + "." + std::string(it.key());
                const FieldDesc* field = c.Type().FindField(it.key());
                if (field == nullptr) {
                    error = Fail(node.path, where + ": unknown field");
                    return false;
                }
                std::string why;
                JsonValue value(it.value());
                void* address = field->address(c);
                if (!field->ops->fromData(address, value, *this, why) ||
                    (field->check && !field->check(address, why))) {
                    error = Fail(node.path, where + ": " + why);
                    return false;
                }
            }
        }
    }
    return true;
}

// Walks one name at a time: "Canvas/Menu/Play" picks the root Canvas, then its child Menu, then
// Play. Among roots of one name the first in the file wins, and a step that finds nothing gives
// null. In a template, too, the path begins with the root's name.
GameObject* FileBuilder::ResolveObject(std::string_view path) {
    std::string_view rest = path;
    const auto slash = rest.find('/');
    const std::string_view first = rest.substr(0, slash);
    GameObject* current = nullptr;
    for (GameObject* root : roots_) {
        if (root->Name() == first) {
            current = root;
            break;
        }
    }
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    while (current != nullptr && !rest.empty()) {
        const auto next = rest.find('/');
        Transform* child = current->transform().FindChild(rest.substr(0, next));
        current = child != nullptr ? &child->gameObject() : nullptr;
        // With no slash left, npos + 1 would wrap to 0 and the last name would be looked up again
        // one level down, hence the test.
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    return current;
}

// A file's name in messages: its path from the assets folder's parent, as
// "assets/scenes/Game.json". A file named through the folder, as the loader names the ones it
// reads, takes it from the names alone: resolving both on the file system asks about every
// folder on the way, which the web build's file system answers slowly, for every template.
std::string FileLabel(const std::string& assetsDir, const std::string& path) {
    const std::string folder = std::filesystem::path(assetsDir).filename().string();
    const std::size_t n = assetsDir.size();
    if (!folder.empty() && folder != "." && folder != ".." && path.size() > n + 1 &&
        path.compare(0, n, assetsDir) == 0 && path[n] == '/' &&
        path.find("//", n) == std::string::npos && path.find("/./", n) == std::string::npos &&
        path.find("/../", n) == std::string::npos && !path.ends_with("/.") &&
        !path.ends_with("/..")) {
        return folder + path.substr(n);
    }
    std::error_code ec;
    auto rel = std::filesystem::relative(path, std::filesystem::path(assetsDir).parent_path(), ec);
    return ec || rel.empty() ? path : rel.generic_string();
}

// Every exception of the JSON library (a syntax error, a number too large for a double, a
// value of an unexpected kind) becomes the one error line naming the file.
std::string JsonError(const std::string& label, const Json::exception& e) {
    std::string message = e.what();
    if (message.size() > kMaxMessage) {
        message = message.substr(0, kMaxMessage) + "...";
    }
    return label + ": " + message;
}

// A file's parsed values, all in its arena, which takes them with it: they are never taken
// apart one by one.
struct ParsedFile {
    ParsedFile() : json() {}
    ~ParsedFile() {}
    ParsedFile(const ParsedFile&) = delete;
    ParsedFile& operator=(const ParsedFile&) = delete;

    bool Parse(std::string_view text, const std::string& label, std::string& error) {
        ArenaScope scope(arena);
        try {
            json = Json::parse(text.begin(), text.end());
        } catch (const Json::exception& e) {
            error = JsonError(label, e);
            return false;
        }
        return true;
    }

    // The file's text goes in the arena too: it is needed only while it is parsed. False
    // with `readable` false when the file cannot be read (no error is set then).
    bool ReadAndParse(const std::string& path, const std::string& label, bool& readable,
                      std::string& error) {
        ArenaScope scope(arena);
        Json::string_t text;
        readable = ReadFile(path, text);
        return readable && Parse(text, label, error);
    }

    DocumentArena arena;
    union {
        Json json;
    };
};

// Runs one step of building a file; a JSON library exception fails it with the file's line.
template <typename Step> bool Guarded(const FileBuilder& builder, std::string& error, Step step) {
    // A step that returns false has filled `error` itself. Exceptions from outside the JSON
    // library pass through.
    try {
        return step();
    } catch (const Json::exception& e) {
        error = JsonError(builder.Label(), e);
        return false;
    }
}

} // namespace

// A scene file parsed ahead of its load.
struct SceneLoader::Document : ParsedFile {};

SceneLoader::SceneLoader(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {}

SceneLoader::~SceneLoader() = default;

const Template* SceneLoader::FindTemplate(std::string_view name) const {
    auto it = templates_.find(name);
    return it != templates_.end() ? it->second.get() : nullptr;
}

// A missing templates folder leaves the list empty and the load succeeds. Templates are named by
// file stem, so Ship0.json gives Ship0.
bool SceneLoader::LoadTemplates(std::string& error) {
    const std::filesystem::path dir = std::filesystem::path(assetsDir_) / "templates";
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            if (entry.path().extension() == ".json") {
                files.emplace_back(entry.path().stem().string(), entry.path().string());
            }
        }
    }
    // Directory order is unspecified; sorting fixes the load order, and so which error is reported
    // first.
    std::sort(files.begin(), files.end());
    return LoadTemplateFiles(files, error);
}

bool SceneLoader::AddTemplate(std::string_view name, std::string_view json, std::string& error) {
    // Text templates are handed over as (name, "=" + text) so one path loads both kinds.
    return LoadTemplateFiles({{std::string(name), "=" + std::string(json)}}, error);
}

// All templates of a load are made first, then their fields set, so a template may refer
// to any other. On failure none of this load's templates is kept.
bool SceneLoader::LoadTemplateFiles(const std::vector<std::pair<std::string, std::string>>& files,
                                    std::string& error) {
    struct Pending {
        std::unique_ptr<Template> tmpl;
        std::unique_ptr<ParsedFile> parsed;
        std::unique_ptr<FileBuilder> builder;
    };
    std::vector<Pending> pending;
    for (const auto& [name, source] : files) {
        Pending p;
        p.tmpl = std::make_unique<Template>();
        p.tmpl->name = name;
        p.parsed = std::make_unique<ParsedFile>();
        ArenaScope scope(p.parsed->arena);
        Json::string_t read;
        std::string_view text;
        if (!source.empty() && source[0] == '=') {
            p.tmpl->file = "templates/" + name + ".json";
            text = std::string_view(source).substr(1);
        } else {
            p.tmpl->file = FileLabel(assetsDir_, source);
            if (!ReadFile(source, read)) {
                error = p.tmpl->file + ": cannot be read";
                return false;
            }
            text = read;
        }
        if (templates_.count(name) != 0) {
            error = p.tmpl->file + ": a template named \"" + name + "\" is already loaded";
            return false;
        }
        if (!p.parsed->Parse(text, p.tmpl->file, error)) {
            return false;
        }
        pending.push_back(std::move(p));
    }
    std::vector<std::string> names;
    for (Pending& p : pending) {
        names.push_back(p.tmpl->name);
    }
    auto rollback = [&] {
        for (const std::string& n : names) {
            templates_.erase(n);
        }
    };
    for (Pending& p : pending) {
        p.builder = std::make_unique<FileBuilder>(p.tmpl->file, nullptr, p.tmpl.get(), *this);
        if (!Guarded(*p.builder, error,
                     [&] { return p.builder->BuildObject(p.parsed->json, nullptr, "", error); })) {
            rollback();
            return false;
        }
        p.tmpl->root = p.builder->Roots().front();
        templates_[p.tmpl->name] = std::move(p.tmpl);
    }
    for (Pending& p : pending) {
        if (!Guarded(*p.builder, error, [&] { return p.builder->SetFields(error); })) {
            rollback();
            return false;
        }
    }
    return true;
}

std::string SceneLoader::ScenePath(std::string_view name) const {
    return assetsDir_ + "/scenes/" + std::string(name) + ".json";
}

void SceneLoader::Prefetch(std::string_view name) {
    const std::string path = ScenePath(name);
    std::string error;
    bool readable = false;
    auto document = std::make_unique<Document>();
    if (document->ReadAndParse(path, FileLabel(assetsDir_, path), readable, error)) {
        prefetched_[std::string(name)] = std::move(document);
    }
}

bool SceneLoader::BuildScene(World& world, std::string_view name, std::string& error) {
    const std::string path = ScenePath(name);
    const std::string label = FileLabel(assetsDir_, path);
    if (auto it = prefetched_.find(name); it != prefetched_.end()) {
        std::unique_ptr<Document> document = std::move(it->second);
        prefetched_.erase(it);
        return BuildDocument(world, *document, label, error);
    }
    Document document;
    bool readable = false;
    if (!document.ReadAndParse(path, label, readable, error)) {
        if (!readable) {
            error = label + ": no such scene";
        }
        return false;
    }
    return BuildDocument(world, document, label, error);
}

bool SceneLoader::BuildSceneText(World& world, std::string_view json, std::string_view label,
                                 std::string& error) {
    Document document;
    if (!document.Parse(json, std::string(label), error)) {
        return false;
    }
    return BuildDocument(world, document, label, error);
}

bool SceneLoader::BuildDocument(World& world, const Document& document, std::string_view label,
                                std::string& error) {
    const Json& j = document.json;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
        error = std::string(label) + ": a scene needs an \"objects\" array";
        return false;
    }
    FileBuilder builder{std::string(label), &world, nullptr, *this};
    world.BeginBatch();
    // One guard spans both passes, so an exception from either leads to the same cleanup.
    // SetFields waits for the last top-level object, since a reference in the first may name it.
    const bool ok = Guarded(builder, error, [&] {
        for (const Json& o : j["objects"]) {
            if (!builder.BuildObject(o, nullptr, "", error)) {
                return false;
            }
        }
        return builder.SetFields(error);
    });
    if (!ok) {
        // Nothing of a broken file stays: its objects go before anything ran on them.
        for (GameObject* root : builder.Roots()) {
            world.DestroyImmediate(root);
        }
    }
    // Matches BeginBatch on both outcomes, and comes after the cleanup so that a failed load has
    // given up its objects when the batch ends.
    world.EndBatch();
    return ok;
}

// Uses the same BuildScene as a real load, and so also uses up a prefetched document of that name.
// Templates the scene copies must be loaded first.
bool SceneLoader::CheckScene(std::string_view name, std::string& error) {
    World scratch;
    scratch.BeginBatch(); // nothing in the scratch copy ever runs
    return BuildScene(scratch, name, error);
}

// Stops at the first failing scene in name order, with its line in `error`. With no scene files
// found, the result is true.
bool SceneLoader::CheckAllScenes(std::string& error) {
    const std::filesystem::path dir = std::filesystem::path(assetsDir_) / "scenes";
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".json") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        if (!CheckScene(n, error)) {
            return false;
        }
    }
    return true;
}

} // namespace platform
