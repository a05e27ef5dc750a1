// Fuzz target: the scene and template loader over the real game's type registry. The input is
// read both ways: as a scene file, against every template of the game, read ahead from a file
// and then built as the game's start-up does, and as a template file, loaded on its own and
// then copied into a scene; so the game's own files seed it as they are.
// The objects are built in a scratch world where nothing runs, as the game checks its scenes
// at start.
// A load may fail (with its error line); it must never crash, hang or leak.

#include "FuzzSupport.h"

#include "app/Runtime.h"
#include "platform/log/Log.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace {

platform::SceneLoader& GameTemplates() {
    static platform::SceneLoader* loader = [] {
        fuzz_support::QuietLog();
        RegisterAllTypes();
        auto* l = new platform::SceneLoader(DefaultAssetsFolder());
        std::string error;
        if (!l->LoadTemplates(error)) {
            fuzz_support::Abort("the game's templates do not load: " + error);
        }
        return l;
    }();
    return *loader;
}

// A loader over an assets folder of its own whose templates are the game's, so that the input
// can be written where it reads its scenes.
platform::SceneLoader& SceneFiles() {
    static platform::SceneLoader* loader = [] {
        const std::filesystem::path assets = fuzz_support::ScratchFolder() + "assets";
        std::error_code ec;
        std::filesystem::create_directories(assets / "scenes", ec);
        std::filesystem::create_directory_symlink(
            std::filesystem::absolute(GameTemplates().AssetsDir()) / "templates",
            assets / "templates", ec);
        auto* l = new platform::SceneLoader(assets.string());
        std::string error;
        if (ec || !l->LoadTemplates(error)) {
            fuzz_support::Abort("no assets folder for the scene files: " + ec.message() + error);
        }
        return l;
    }();
    return *loader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::SceneLoader& game = GameTemplates();
    platform::SceneLoader& files = SceneFiles();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    {
        std::ofstream(files.AssetsDir() + "/scenes/Fuzz.json", std::ios::binary | std::ios::trunc)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        files.Prefetch("Fuzz");
        platform::World scratch;
        scratch.BeginBatch(); // nothing in the scratch world ever runs
        files.BuildScene(scratch, "Fuzz", error);
    }
    platform::SceneLoader own(game.AssetsDir());
    if (!own.AddTemplate("Fuzz", text, error)) {
        return 0;
    }
    platform::World scratch;
    scratch.BeginBatch();
    own.BuildSceneText(scratch, R"({"objects": [{"name": "Copy", "template": "Fuzz"}]})",
                       "scenes/Fuzz.json", error);
    return 0;
}
