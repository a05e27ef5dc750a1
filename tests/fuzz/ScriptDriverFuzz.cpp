// Fuzz target: the script driver's command parser and executor on the headless Game scene.
// The input is a driver script, one command a line. Every input starts from the same place:
// the Game scene freshly loaded, the process-wide fields as the game set them at start, the
// clock at normal speed, the autopilot off. A bound on the frames one input may run keeps
// each input short.
// A command may fail (with its error line); none may crash, hang or leak.

#include "FuzzSupport.h"

#include "app/InputCommands.h"
#include "app/Runtime.h"
#include "app/ScriptDriver.h"
#include "platform/scene/TypeRegistry.h"
#include "ship/Autopilot.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// The frames one input may run in all: 1.7 s of play, so that even frames of fast flight
// under the sanitizers on a slow machine stay well inside the 2 s a unit may take. Scripts
// reach flight within it by switching the countdown off (a seed does).
constexpr long kFrameBudget = 100;

// Writes nothing: the driver's answers are not what is checked.
class NullBuffer final : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A process-wide value field as the game left it after starting, to put back before each
// input ("static" commands change them; references are set again by the scene load).
struct SavedStatic {
    const platform::StaticDesc* field;
    std::string text;
};

class NoRefs final : public platform::RefResolver {
public:
    platform::GameObject* ResolveObject(std::string_view) override { return nullptr; }
    const platform::Template* ResolveTemplate(std::string_view) override { return nullptr; }
};

bool IsReference(platform::FieldKind kind) {
    return kind == platform::FieldKind::ObjectRef || kind == platform::FieldKind::ComponentRef ||
           kind == platform::FieldKind::TemplateRef;
}

struct Game {
    std::unique_ptr<Runtime> runtime;
    std::vector<SavedStatic> statics;
};

Game& TheGame() {
    static Game* game = [] {
        auto* g = new Game;
        RuntimeOptions options = HeadlessGameOptions();
        options.dataFolder = fuzz_support::ScratchFolder();
        g->runtime = std::make_unique<Runtime>(options);
        std::string error;
        if (!g->runtime->Start(error)) {
            fuzz_support::Abort("the Game scene does not start: " + error);
        }
        fuzz_support::QuietLog();
        for (const auto& type : platform::TypeRegistry::Instance().Types()) {
            for (const platform::StaticDesc& s : type->statics) {
                if (!IsReference(s.ops->kind)) {
                    SavedStatic saved{&s, {}};
                    s.ops->format(s.address, saved.text);
                    g->statics.push_back(std::move(saved));
                }
            }
        }
        return g;
    }();
    return *game;
}

void Reset(Game& game) {
    NoRefs none;
    std::string why;
    for (const SavedStatic& s : game.statics) {
        if (!s.field->ops->fromText(s.field->address, s.text, none, why)) {
            fuzz_support::Abort("cannot put back " + s.field->name + ": " + why);
        }
    }
    platform::World& world = game.runtime->World();
    world.GetClock().SetTimeScale(1.0f);
    Autopilot::engaged = false;
    std::string error;
    if (!world.LoadSceneNow("Game", error)) {
        fuzz_support::Abort("the Game scene does not load again: " + error);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Game& game = TheGame();
    Reset(game);
    NullBuffer nothing;
    std::ostream out(&nothing);
    ScriptDriver driver(*game.runtime, out);
    driver.SetFrameBudget(kFrameBudget);
    if (game.runtime->Scripted() != nullptr) {
        AddInputCommands(driver, *game.runtime->Scripted());
    }
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    driver.Run(script);
    // The input's last frame may have lifted a finger or pressed a key; the next starts clean.
    game.runtime->Scripted()->Release();
    game.runtime->Scripted()->FocusLost();
    return 0;
}
