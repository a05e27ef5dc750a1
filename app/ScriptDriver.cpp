/*
 * Runs a text script against the game, one command a line. RunLine splits the line into words,
 * looks the first one up in a table of commands and calls it; a command returns false after
 * printing its own "error: " line, and Run counts those and goes on. The core commands find
 * objects by name and reach components, fields and operations through the type descriptions, so a
 * new field needs no command of its own. Script frames go through RunFrames, which keeps the frame
 * budget. "sounds" and "log" remember how far they have printed.
 */
#include "app/ScriptDriver.h"

#include "platform/ads/desktop/DesktopAds.h"
#include "platform/ads/scripted/ScriptedAds.h"
#include "platform/device/Device.h"
#include "platform/render/ImageCodec.h"
#include "platform/scene/FieldTypes.h"
#include "platform/scene/TypeRegistry.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace {

// Names in driver commands are object names: the first active object, else any.
class NameResolver final : public platform::RefResolver {
public:
    // Holds references only; commands make one on the spot for a single conversion and let it go.
    NameResolver(platform::World& world, platform::SceneLoader& loader)
        : world_(world), loader_(loader) {}
    // Live objects come from the world and templates from the loader, so one name may mean an
    // object in one field and a template in another.
    platform::GameObject* ResolveObject(std::string_view name) override {
        return world_.FindAny(name);
    }
    const platform::Template* ResolveTemplate(std::string_view name) override {
        return loader_.FindTemplate(name);
    }

private:
    platform::World& world_;
    platform::SceneLoader& loader_;
};

// Reads 64 bits first, then checks the range: 2147483648 is read correctly and refused, where a
// plain cast would have wrapped it. `out` keeps its old value on failure.
bool ParseInt(std::string_view text, int& out) {
    int64_t v = 0;
    if (!platform::ParseIntText(text, v) || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// Plain lines get no prefix. The switch has no default, so a compiler that checks switches can
// point out a level added later.
const char* LevelPrefix(platform::LogLevel level) {
    switch (level) {
    case platform::LogLevel::Warning:
        return "warning: ";
    case platform::LogLevel::Error:
        return "error: ";
    case platform::LogLevel::Normal:
        break;
    }
    return "";
}

} // namespace

// The commands capture `this`, so the driver must stay at one address for as long as its table is
// used.
ScriptDriver::ScriptDriver(Runtime& runtime, std::ostream& out) : runtime_(runtime), out_(out) {
    AddCoreCommands();
}

// A name already in the table is replaced, so a command added later overrides the core one.
void ScriptDriver::AddCommand(std::string name, Command command) {
    commands_[std::move(name)] = std::move(command);
}

void ScriptDriver::Print(const std::string& text) {
    out_ << text << '\n';
    // Flushed line by line, so a program reading through a pipe sees each answer before it sends
    // the next command.
    out_.flush();
}

// The result is false every time, which lets a command report and end in one statement: return
// Fail(...).
bool ScriptDriver::Fail(const std::string& text) {
    Print("error: " + text);
    return false;
}

// Keeps two forms of every word: words[i] is the word alone without its quotes, and rest[i] is the
// line from that word to its end, quotes included. For "setpos Ship 1 2 3", words[2] is "1" and
// rest[2] is "1 2 3", which is how a value of several parts reaches its parser whole.
bool ScriptDriver::ParseLine(std::string_view text, Line& line) {
    size_t i = 0;
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        if (i >= text.size()) {
            return true;
        }
        line.rest.push_back(platform::TrimText(text.substr(i)));
        std::string word;
        // A quote counts only at the start of a word, and there is no escape inside one. So "Big
        // Rock" in quotes is one word, a pair of quotes with nothing between is an empty word, and
        // a quote in mid-word is an ordinary character.
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) {
                return Fail("unclosed quote in \"" + std::string(text) + "\"");
            }
            word = std::string(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            const size_t end = text.find_first_of(" \t", i);
            // When no blank follows, npos as the length takes everything that is left.
            word = std::string(text.substr(i, end == std::string_view::npos ? end : end - i));
            i = end == std::string_view::npos ? text.size() : end;
        }
        line.words.push_back(std::move(word));
    }
}

bool ScriptDriver::RunLine(std::string_view text) {
    text = platform::TrimText(text);
    // A comment has to be a line of its own; a # after a command is passed to it as one more word.
    if (text.empty() || text.front() == '#') {
        return true;
    }
    Line line;
    if (!ParseLine(text, line)) {
        return false;
    }
    // words[0] exists: blank lines have returned above, so the split found at least one word.
    auto it = commands_.find(line.words[0]);
    if (it == commands_.end()) {
        return Fail("unknown command \"" + line.words[0] + "\"");
    }
    return it->second(line);
}

// A failed line does not stop the script. The result is the number of lines that failed, 0 when
// all went well.
int ScriptDriver::Run(std::istream& in) {
    int failures = 0;
    std::string text;
    // After the game asked to quit, or failed, the rest of the script is not run: the
    // program ends.
    std::string error;
    // Quit and failure are tested before the next line is read, so no further line is taken from
    // the input once the game is over.
    while (!runtime_.World().QuitRequested() && !runtime_.Failed(error) &&
           std::getline(in, text)) {
        if (!RunLine(text)) {
            ++failures;
        }
    }
    return failures;
}

// Prints the error itself, so a caller that gets null only has to return false.
platform::GameObject* ScriptDriver::Object(const std::string& name) {
    platform::GameObject* o = runtime_.World().FindAny(name);
    if (o == nullptr) {
        Fail("no object \"" + name + "\"");
    }
    return o;
}

// Names whichever is missing, the object or the component; as with Object, the caller adds no
// message.
platform::Component* ScriptDriver::ComponentOf(const std::string& object, const std::string& type) {
    platform::GameObject* o = Object(object);
    if (o == nullptr) {
        return nullptr;
    }
    platform::Component* c = o->GetComponent(type);
    if (c == nullptr) {
        Fail("object \"" + object + "\" has no component \"" + type + "\"");
    }
    return c;
}

bool ScriptDriver::RunFrames(int frames) {
    // A negative budget means no limit. A request is granted whole or not at all: with 100 left,
    // asking for 101 runs nothing and the 100 remain.
    if (frameBudget_ >= 0) {
        if (frames > frameBudget_) {
            return Fail("the frame budget of this run is spent (" + std::to_string(frameBudget_) +
                        " left, " + std::to_string(frames) + " asked)");
        }
        // Charged before the frames run, so the full number is spent even if the game quits part
        // of the way. That early stop still returns true here; Run notices it before its next
        // line.
        frameBudget_ -= frames;
    }
    runtime_.RunFrames(frames);
    return true;
}

void ScriptDriver::AddCoreCommands() {
    // `n` counts the command word too, so "frames N" needs 2. The commands copy this lambda,
    // because the local one is gone when AddCoreCommands returns and they are called later.
    auto needs = [this](const Line& l, size_t n, const char* usage) {
        if (l.words.size() < n) {
            return Fail(std::string("usage: ") + usage);
        }
        return true;
    };

    AddCommand("frames", [this, needs](const Line& l) {
        int n = 0;
        if (!needs(l, 2, "frames N")) {
            return false;
        }
        // 0 is accepted and runs no frame.
        if (!ParseInt(l.words[1], n) || n < 0) {
            return Fail("frames needs a whole number, not \"" + l.words[1] + "\"");
        }
        return RunFrames(n);
    });
    AddCommand("seconds", [this, needs](const Line& l) {
        float s = 0.0f;
        if (!needs(l, 2, "seconds S")) {
            return false;
        }
        // As many seconds as `frames` takes frames at 60 a second, no more.
        constexpr float kMaxSeconds = static_cast<float>(INT32_MAX / 60);
        // The finite test catches infinities and NaN, which must not reach the conversion to a
        // whole number of frames.
        if (!platform::ParseFloatText(l.words[1], s) || !std::isfinite(s) || s < 0.0f ||
            s > kMaxSeconds) {
            return Fail("seconds needs a number from 0 to " + std::to_string(INT32_MAX / 60) +
                        ", not \"" + l.words[1] + "\"");
        }
        // Rounds to the nearest frame: 0.5 gives 30, 0.01 gives 1 and 0.005 gives 0. The limit is
        // 35791394, which a float holds as 35791392; times 60 that is 2147483520, still within an
        // int.
        return RunFrames(static_cast<int>(std::lround(s * 60.0f)));
    });
    AddCommand("call", [this, needs](const Line& l) {
        if (!needs(l, 4, "call OBJECT COMPONENT OPERATION [INT]")) {
            return false;
        }
        platform::Component* c = ComponentOf(l.words[1], l.words[2]);
        if (c == nullptr) {
            return false;
        }
        const platform::OpDesc* op = c->Type().FindOp(l.words[3]);
        if (op == nullptr) {
            return Fail(l.words[2] + " has no operation \"" + l.words[3] + "\"");
        }
        // An operation without an argument gets 0, and any extra words are ignored. One that takes
        // an int refuses a line without it.
        int value = 0;
        if (op->takesInt) {
            if (l.words.size() < 5 || !ParseInt(l.words[4], value)) {
                return Fail(l.words[2] + "." + l.words[3] + " needs a whole-number argument");
            }
        }
        // Runs at once, between two frames, not as part of the next one.
        op->call(*c, value);
        return true;
    });
    AddCommand("get", [this, needs](const Line& l) {
        if (!needs(l, 4, "get OBJECT COMPONENT FIELD")) {
            return false;
        }
        platform::Component* c = ComponentOf(l.words[1], l.words[2]);
        if (c == nullptr) {
            return false;
        }
        const platform::FieldDesc* f = c->Type().FindField(l.words[3]);
        if (f == nullptr) {
            return Fail(l.words[2] + " has no field \"" + l.words[3] + "\"");
        }
        std::string value;
        // The description yields the field's address inside this component, and its ops turn the
        // value there into text, so one command serves every kind of field.
        f->ops->format(f->address(*c), value);
        Print(l.words[1] + "." + l.words[2] + "." + l.words[3] + " = " + value);
        return true;
    });
    AddCommand("set", [this, needs](const Line& l) {
        if (!needs(l, 5, "set OBJECT COMPONENT FIELD VALUE")) {
            return false;
        }
        platform::Component* c = ComponentOf(l.words[1], l.words[2]);
        if (c == nullptr) {
            return false;
        }
        const platform::FieldDesc* f = c->Type().FindField(l.words[3]);
        if (f == nullptr) {
            return Fail(l.words[2] + " has no field \"" + l.words[3] + "\"");
        }
        // Lets a field that refers to an object or a template be given by name.
        NameResolver resolver(runtime_.World(), runtime_.Loader());
        // A string takes the rest of the line, so its spaces survive; other kinds take one word
        // here.
        const std::string_view value =
            f->ops->kind == platform::FieldKind::String ? l.rest[4] : std::string_view(l.words[4]);
        std::string why;
        // Vectors and arrays also need the rest of the line. For "set Ship Mover offset 1 2 3"
        // words[4] is only "1", while rest[4] is "1 2 3".
        const std::string text =
            f->ops->kind == platform::FieldKind::Vec3 || f->ops->kind == platform::FieldKind::Array
                ? std::string(l.rest[4])
                : std::string(value);
        if (!f->ops->fromText(f->address(*c), text, resolver, why)) {
            return Fail(l.words[2] + "." + l.words[3] + ": " + why);
        }
        return true;
    });
    AddCommand("static", [this, needs](const Line& l) {
        if (!needs(l, 2, "static CLASS.FIELD [VALUE]")) {
            return false;
        }
        const std::string& full = l.words[1];
        // Splits at the first dot: "A.b.c" means the class A and its field "b.c".
        const auto dot = full.find('.');
        if (dot == std::string::npos) {
            return Fail("static needs CLASS.FIELD, not \"" + full + "\"");
        }
        const std::string cls = full.substr(0, dot);
        const std::string field = full.substr(dot + 1);
        const platform::TypeInfo* type = platform::TypeRegistry::Instance().Find(cls);
        if (type == nullptr) {
            return Fail("no class \"" + cls + "\"");
        }
        const platform::StaticDesc* s = type->FindStatic(field);
        if (s == nullptr) {
            return Fail(cls + " has no process-wide field \"" + field + "\"");
        }
        // With a value the command sets and prints nothing; without one it prints. Unlike "set",
        // it passes the rest of the line for every kind of field.
        if (l.words.size() > 2) {
            NameResolver resolver(runtime_.World(), runtime_.Loader());
            std::string why;
            if (!s->ops->fromText(s->address, l.rest[2], resolver, why)) {
                return Fail(full + ": " + why);
            }
            return true;
        }
        std::string value;
        s->ops->format(s->address, value);
        Print(full + " = " + value);
        return true;
    });
    AddCommand("pos", [this, needs](const Line& l) {
        if (!needs(l, 2, "pos OBJECT")) {
            return false;
        }
        platform::GameObject* o = Object(l.words[1]);
        if (o == nullptr) {
            return false;
        }
        std::string value;
        platform::FieldTraits<glm::vec3>::Format(o->transform().Position(), value);
        Print(l.words[1] + " = " + value);
        return true;
    });
    AddCommand("setpos", [this, needs](const Line& l) {
        if (!needs(l, 5, "setpos OBJECT X Y Z")) {
            return false;
        }
        platform::GameObject* o = Object(l.words[1]);
        if (o == nullptr) {
            return false;
        }
        glm::vec3 p{0.0f};
        NameResolver resolver(runtime_.World(), runtime_.Loader());
        std::string why;
        // The word count above makes sure three parts are there, and rest[2] hands them over as
        // one text. The object moves only after they have been read, so a bad number leaves it in
        // place.
        if (!platform::FieldTraits<glm::vec3>::FromText(p, l.rest[2], resolver, why)) {
            return Fail("setpos: " + why);
        }
        o->transform().SetPosition(p);
        return true;
    });
    AddCommand("pref", [this, needs](const Line& l) {
        // Three words are enough for "get"; "set" tests for its five below, before it reads the
        // kind and the value.
        if (!needs(l, 3, "pref get KEY | pref set KEY int|string VALUE")) {
            return false;
        }
        platform::Settings& store = runtime_.Settings();
        const std::string& key = l.words[2];
        if (l.words[1] == "get") {
            // Tested first, because the reads below could not tell a missing key from one that
            // holds 0. A missing key is an answer, not an error.
            if (!store.HasKey(key)) {
                Print(key + " = (missing)");
                return true;
            }
            // A key holds one kind; the other kind reads as 0 or empty.
            const std::string text = store.GetString(key);
            // For a key holding the number 7 the string reads as empty and the number is printed.
            // A key holding an empty string therefore prints as 0.
            Print(key + " = " + (text.empty() ? std::to_string(store.GetInt(key)) : text));
            return true;
        }
        if (l.words[1] != "set" || l.words.size() < 5) {
            return Fail("usage: pref get KEY | pref set KEY int|string VALUE");
        }
        if (l.words[3] == "int") {
            int v = 0;
            if (!ParseInt(l.words[4], v)) {
                return Fail("pref set: not a 32-bit integer: \"" + l.words[4] + "\"");
            }
            store.SetInt(key, v);
        } else if (l.words[3] == "string") {
            // A quoted empty word stores an empty string; taking rest[4] there would store the two
            // quote marks. Other values are stored to the end of the line, spaces included.
            store.SetString(key, l.words[4].empty() ? std::string_view{} : l.rest[4]);
        } else {
            return Fail("pref set: the kind is int or string, not \"" + l.words[3] + "\"");
        }
        return true;
    });
    AddCommand("count", [this, needs](const Line& l) {
        if (!needs(l, 2, "count NAME")) {
            return false;
        }
        // A name nobody bears gives 0 and the line succeeds, so a script can check that something
        // has gone.
        Print("count " + l.words[1] + " = " +
              std::to_string(runtime_.World().CountActive(l.words[1])));
        return true;
    });
    AddCommand("timescale", [this](const Line& l) {
        platform::Clock& clock = runtime_.World().GetClock();
        // The value is optional, so there is no word-count test: "timescale" alone prints the
        // scale in force.
        if (l.words.size() > 1) {
            float v = 0.0f;
            if (!platform::ParseFloatText(l.words[1], v) || !std::isfinite(v) || v < 0.0f ||
                v > platform::Clock::kMaxTimeScale) {
                return Fail("timescale needs a number from 0 to 100, not \"" + l.words[1] + "\"");
            }
            clock.SetTimeScale(v);
            return true;
        }
        Print("timescale = " + platform::FormatFloat(clock.TimeScale()));
        return true;
    });
    // The ad service: "ads" prints its state, "ads available 0|1" makes it ready or not, and
    // with the scripted service "ads event NAME" fires one of its events.
    AddCommand("ads", [this](const Line& l) {
        // Looked up at each call, so the command acts on the service installed now. The casts
        // accept null, which is why the null test may follow them.
        platform::Ads* ads = platform::Ads::Current();
        auto* desktop = dynamic_cast<platform::DesktopAds*>(ads);
        auto* scripted = dynamic_cast<platform::ScriptedAds*>(ads);
        if (ads == nullptr) {
            return Fail("no ad service in this run");
        }
        if (l.words.size() == 1) {
            // Only the desktop service can tell that a video is playing; another one shows as
            // ready or not ready.
            const bool playing = desktop != nullptr && desktop->Playing() != nullptr;
            Print(std::string("ads = ") + (playing ? "playing"
                                           : ads->IsRewardedVideoAvailable() ? "ready"
                                                                             : "not ready"));
            return true;
        }
        if (l.words.size() == 3 && l.words[1] == "available" &&
            (l.words[2] == "0" || l.words[2] == "1")) {
            if (desktop != nullptr) {
                desktop->SetAvailableNow(l.words[2] == "1");
            } else if (scripted != nullptr) {
                // The scripted service has no switch for this, so the change is played as one of
                // its events.
                scripted->Fire(l.words[2] == "1" ? "available" : "unavailable");
            }
            return true;
        }
        if (l.words.size() == 3 && l.words[1] == "event" && scripted != nullptr) {
            // An event name the service does not accept comes back as false and becomes the error
            // line.
            return scripted->Fire(l.words[2]) ? true : Fail("no ad event \"" + l.words[2] + "\"");
        }
        return Fail("usage: ads | ads available 0|1 | ads event NAME (scripted service)");
    });
    AddCommand("focus", [this](const Line& l) {
        // The count is tested first, so words[1] is read only when it is there.
        if (l.words.size() != 2 || (l.words[1] != "lost" && l.words[1] != "gained")) {
            return Fail("usage: focus lost|gained");
        }
        runtime_.ApplicationFocus(l.words[1] == "gained");
        return true;
    });
    // The phone's lifecycle, as SDL reports it there.
    AddCommand("app", [this](const Line& l) {
        if (l.words.size() == 2 && (l.words[1] == "background" || l.words[1] == "foreground")) {
            runtime_.ApplicationBackground(l.words[1] == "background");
            return true;
        }
        if (l.words.size() == 2 && l.words[1] == "lowmemory") {
            runtime_.ApplicationLowMemory();
            return true;
        }
        return Fail("usage: app background|foreground|lowmemory");
    });
    // Airplane mode and back: the reachability the game sees; "device" reads the machine again.
    AddCommand("network", [this](const Line& l) {
        static const std::pair<const char*, platform::NetworkReachability> kStates[] = {
            {"none", platform::NetworkReachability::NotReachable},
            {"carrier", platform::NetworkReachability::ReachableViaCarrierDataNetwork},
            {"lan", platform::NetworkReachability::ReachableViaLocalAreaNetwork}};
        if (l.words.size() == 2 && l.words[1] == "device") {
            // An empty optional removes the override instead of setting a state.
            platform::Device::SetReachabilityOverride(std::nullopt);
            return true;
        }
        for (const auto& [name, state] : kStates) {
            // The count is tested inside the loop, so a bare "network" falls through to the usage
            // line without reading a missing word.
            if (l.words.size() == 2 && l.words[1] == name) {
                platform::Device::SetReachabilityOverride(state);
                return true;
            }
        }
        return Fail("usage: network none|carrier|lan|device");
    });
    AddCommand("screenshot", [this, needs](const Line& l) {
        if (!needs(l, 2, "screenshot FILE")) {
            return false;
        }
        if (!runtime_.Draws()) {
            return Fail("screenshot needs the windowed game (run without --headless)");
        }
        // One more frame, read before it is presented.
        runtime_.Frame(Runtime::kHeadlessFrame);
        platform::Image image;
        // The read has to come between Frame and AfterFrame, where the windowed game presents the
        // picture; RunFrames would have presented it already. A failed read skips the save. This
        // frame is stepped directly and so is not charged to the frame budget.
        const bool ok = runtime_.GetRenderer().ReadPixels(image) &&
                        platform::SavePng(image, std::string(l.rest[1]));
        // Called even when the read or the save failed, so the frame that was drawn is still
        // presented.
        runtime_.AfterFrame();
        return ok ? true : Fail("screenshot: could not write \"" + std::string(l.rest[1]) + "\"");
    });
    AddCommand("draws", [this](const Line&) {
        // The figures describe the last frame drawn; the command runs none itself. The interface's
        // calls come from its own backend, which the renderer's figures do not include.
        const platform::FrameStats s = runtime_.GetRenderer().LastFrameStats();
        Print("draws = " + std::to_string(s.drawCalls) + " calls, " + std::to_string(s.cameras) +
              " cameras, " + std::to_string(s.opaqueItems) + " opaque, " +
              std::to_string(s.transparentItems) + " transparent, " + std::to_string(s.culled) +
              " culled, " + std::to_string(runtime_.GetUiBackend().LastDrawCalls()) +
              " interface calls");
        return true;
    });
    AddCommand("sounds", [this](const Line&) {
        platform::NullAudio* audio = runtime_.Silent();
        if (audio == nullptr) {
            return Fail("sounds: this run plays real sound, nothing is recorded");
        }
        const auto& recorded = audio->Recorded();
        // Prints only what is new since the last "sounds": with 5 recorded and 3 shown before, it
        // prints the fourth and fifth and remembers 5. This relies on the list growing at its end.
        for (size_t i = soundsShown_; i < recorded.size(); ++i) {
            Print("sound: " + recorded[i]);
        }
        soundsShown_ = recorded.size();
        return true;
    });
    AddCommand("log", [this](const Line&) {
        // Keeps its place as "sounds" does, with a count of its own, so reading one list does not
        // move the other.
        const auto lines = log_.Lines();
        for (size_t i = logShown_; i < lines.size(); ++i) {
            Print("log: " + std::string(LevelPrefix(lines[i].level)) + lines[i].text);
        }
        logShown_ = lines.size();
        return true;
    });
}
