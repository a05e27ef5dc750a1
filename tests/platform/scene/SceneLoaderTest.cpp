/*
 * Drives the scene loader from JSON to a live world and checks both halves of its contract: what a
 * good text builds, and the exact error text a bad one gives. Most tests hand scene or template
 * text straight to the loader through one fixture, whose loader, world and error string they
 * share; the later ones write real files to a temporary folder to exercise prefetching, allocation
 * counts and the file names in error lines. Expected errors are mostly compared whole, so a change
 * of wording or path in the loader shows up here. Component types must be registered before a text
 * that names them is built.
 */
#include "common/AllocationCounter.h"
#include "common/CaseName.h"
#include "common/Probe.h"

#include "platform/scene/SceneLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using testing_support::Mood;
using testing_support::Probe;

namespace {

// Members are destroyed in reverse order, so the world goes before the loader. That matters
// because a Probe's `spawn` points at a template the loader holds.
class SceneLoaderTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes the framework skip the test body, so no test runs without
    // "Spark".
    void SetUp() override {
        testing_support::RegisterTestTypes();
        ASSERT_TRUE(loader.AddTemplate("Spark", R"({"name": "Spark"})", error)) << error;
    }
    // Builds into the fixture's one world, so a second call in a test adds to what the first left
    // there. Clearing the error first means a later comparison sees this call's text alone. The
    // scene name is just a label here: it becomes the start of the error lines.
    bool Build(const std::string& json) {
        error.clear();
        return loader.BuildSceneText(world, json, "scenes/Test.json", error);
    }
    // The folder argument plays no part in these tests, which pass their JSON as text.
    platform::SceneLoader loader{"unused"};
    platform::World world;
    std::string error;
};

TEST_F(SceneLoaderTest, BuildsObjectsComponentsAndEveryFieldKind) {
    ASSERT_TRUE(Build(R"({"objects": [
      { "name": "Menu", "tag": "ControllerCamera", "layer": 5, "scale": [2, 2, 2],
        "components": [ { "type": "Probe", "fields": {
            "label": "menu", "number": -3, "amount": 0.25, "flag": true, "mood": "Sleepy",
            "offset": [1, 2, 3], "other": "Menu/Play", "spawn": "Spark",
            "otherProbe": "Later" } } ],
        "children": [ { "name": "Play", "position": [0, 1, 0] } ] },
      { "name": "Later", "active": false, "components": [ { "type": "Probe", "fields": { "mood": 1 } } ] }
    ]})"))
        << error;
    platform::GameObject* menu = world.Find("Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Tag(), "ControllerCamera");
    EXPECT_EQ(menu->Layer(), 5);
    Probe* p = menu->GetComponent<Probe>();
    EXPECT_EQ(p->number, -3);
    EXPECT_FLOAT_EQ(p->amount, 0.25f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->mood, Mood::Sleepy);
    EXPECT_EQ(p->offset, glm::vec3(1, 2, 3));
    // The file names the target by its path from the root, "Menu/Play", while the lookup here uses
    // the bare object name; both must reach the same object.
    EXPECT_EQ(p->other.Get(), world.Find("Play"));
    // Compares pointers: the field refers to the loader's own template, not to a copy of it.
    EXPECT_EQ(p->spawn.tmpl, loader.FindTemplate("Spark"));
    platform::GameObject* later = world.FindAny("Later");
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->ActiveSelf());
    // "Later" comes after "Menu" in the file and is inactive. References therefore have to be
    // resolved once the objects exist, and an inactive target has to count.
    EXPECT_EQ(p->otherProbe.Get(), later->GetComponent<Probe>()) << "forward references resolve";
    EXPECT_EQ(later->GetComponent<Probe>()->mood, Mood::Angry) << "enums also by number";
    // The child's local y of 1 under a parent scaled by 2 gives a world y of 2.
    EXPECT_NEAR(world.Find("Play")->transform().Position().y, 2.0f, 1e-5) << "scaled parent";
}

// One broken scene text and the complete line it must produce. `what` labels the case in failures
// and in the test listing.
struct BadCase {
    const char* what;
    const char* json;
    const char* expectedLine;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.what;
}

// Takes the parameter through WithParamInterface because SceneLoaderTest already derives from
// Test; TestWithParam would bring in a second Test base.
class SceneLoaderErrors : public SceneLoaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SceneLoaderErrors, FailWithOneLineNamingFileObjectAndField) {
    const BadCase& c = GetParam();
    EXPECT_FALSE(Build(c.json)) << c.what;
    EXPECT_EQ(error, c.expectedLine) << c.what;
    // The line may quote parser text, so the absence of a line break is checked by itself.
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // Nothing of a broken file is left behind.
    EXPECT_TRUE(world.Objects().empty() ||
                std::all_of(world.Objects().begin(), world.Objects().end(),
                            [](const auto& o) { return o->IsDestroyed(); }));
    // The table's texts name their root object "A", which makes this lookup meaningful for each
    // row. Keep that name when adding a case.
    EXPECT_EQ(world.Find("A"), nullptr);
}

// The numeric rows fail at different stages. 1e400 is too large for a double, so the parser itself
// refuses it and the line carries the parser's message with no object path. 1e39 fits a double but
// passes the float limit of about 3.4e38, so it parses and the field check refuses it, naming
// object and field. 4294967296 is 2^32, which would become 0 if cut to 32 bits. 1e300 is read as a
// floating value, hence "expected an integer" and not "out of range".
INSTANTIATE_TEST_SUITE_P(
    Table, SceneLoaderErrors,
    ::testing::Values(
        BadCase{
            "unknown field",
            R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "fields": {"nubmer": 1}}]}]}]})",
            "scenes/Test.json: A/B: Probe.nubmer: unknown field"},
        BadCase{
            "unknown reference",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"other": "A/Nope"}}]}]})",
            "scenes/Test.json: A: Probe.other: no object \"A/Nope\""},
        BadCase{
            "reference to an object without the component",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"otherProbe": "B"}}]}, {"name": "B"}]})",
            "scenes/Test.json: A: Probe.otherProbe: object \"B\" has no Probe component"},
        BadCase{
            "unknown template",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"spawn": "Nope"}}]}]})",
            "scenes/Test.json: A: Probe.spawn: no template \"Nope\""},
        BadCase{
            "unknown enum value",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"mood": "Happy"}}]}]})",
            "scenes/Test.json: A: Probe.mood: no value \"Happy\" in Mood"},
        BadCase{"unknown component type",
                R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                "scenes/Test.json: A: unknown component type \"Nope\""},
        BadCase{
            "wrong value kind",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"number": "seven"}}]}]})",
            "scenes/Test.json: A: Probe.number: expected an integer"},
        BadCase{
            "int out of range",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"number": 4294967296}}]}]})",
            "scenes/Test.json: A: Probe.number: integer out of range: 4294967296"},
        BadCase{"misspelt object key", R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})",
                "scenes/Test.json: A: unknown key \"positon\""},
        BadCase{"layer out of range", R"({"objects": [{"name": "A", "layer": 32}]})",
                "scenes/Test.json: A: layer: expected an integer from 0 to 31"},
        BadCase{
            "number too large for a double",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"amount": 1e400}}]}]})",
            "scenes/Test.json: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
        BadCase{
            "number beyond a float's range",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"amount": 1e39}}]}]})",
            "scenes/Test.json: A: Probe.amount: expected a number"},
        BadCase{
            "largest double in a float field",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"amount": -1.7976931348623157e308}}]}]})",
            "scenes/Test.json: A: Probe.amount: expected a number"},
        BadCase{
            "vector part beyond a float's range",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"offset": [0, 1e39, 0]}}]}]})",
            "scenes/Test.json: A: Probe.offset: expected an array of three numbers"},
        BadCase{"position beyond a float's range",
                R"({"objects": [{"name": "A", "position": [0, 0, 1.7976931348623157e308]}]})",
                "scenes/Test.json: A: position: expected an array of three numbers"},
        BadCase{
            "whole number too large for an integer",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"number": 1e300}}]}]})",
            "scenes/Test.json: A: Probe.number: expected an integer"}));

TEST_F(SceneLoaderTest, SceneMayPlaceCopiesOfTemplates) {
    // "Ring/Gem" starts from the template's own root name. Copies may be placed under another
    // name, so the path has to be resolved within the template and not by names in the scene.
    ASSERT_TRUE(loader.AddTemplate("Ring", R"({"name": "Ring", "position": [0, 0, 9],
        "components": [{"type": "Probe", "fields": {"other": "Ring/Gem", "number": 4}}],
        "children": [{"name": "Gem"}]})",
                                   error))
        << error;
    // "First" overrides the template's position, "Second" leaves it out and sets a layer instead,
    // and "Pointer" reaches by path into a copy.
    ASSERT_TRUE(Build(R"({"objects": [
      {"name": "Holder", "children": [{"name": "First", "template": "Ring", "position": [1, 2, 3]}]},
      {"name": "Second", "template": "Ring", "layer": 14},
      {"name": "Pointer", "components": [{"type": "Probe", "fields": {"other": "Holder/First/Gem"}}]}
    ]})"))
        << error;
    platform::GameObject* first = world.Find("First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->transform().Parent(), &world.Find("Holder")->transform());
    EXPECT_EQ(first->transform().LocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(world.Find("Second")->transform().Position(), glm::vec3(0, 0, 9))
        << "the template's own";
    EXPECT_EQ(world.Find("Second")->Layer(), 14);
    Probe* p = first->GetComponent<Probe>();
    EXPECT_EQ(p->number, 4);
    // The copy's reference leads to the copy's own child, although its root is now called "First"
    // and no "Ring/Gem" path exists in the scene.
    EXPECT_EQ(p->other.Get(), &first->transform().GetChild(0)->gameObject());
    // The path "Holder/First/Gem" goes through an object that came from the template, so copies
    // must be in place before scene references are looked up.
    EXPECT_EQ(world.Find("Pointer")->GetComponent<Probe>()->other.Get(), p->other.Get());

    EXPECT_FALSE(Build(R"({"objects": [{"name": "X", "template": "Nope"}]})"));
    EXPECT_EQ(error, "scenes/Test.json: X: template: no template \"Nope\"");
    // "Ring" is a known template at this point, so the refusal comes from the nesting rule and not
    // from a failed lookup. The file name in the line is formed from the template's name, though
    // the text came from memory.
    EXPECT_FALSE(loader.AddTemplate(
        "Nest", R"({"name": "Nest", "children": [{"name": "R", "template": "Ring"}]})", error));
    EXPECT_EQ(
        error,
        "templates/Nest.json: Nest/R: template: a template cannot hold a copy of another template");
}

TEST_F(SceneLoaderTest, MalformedJsonNamesTheFile) {
    EXPECT_FALSE(Build(R"({"objects": [ {"name": "A", )"));
    // rfind with position 0 tests for a prefix. What follows is the parser's wording, which this
    // test leaves open.
    EXPECT_EQ(error.rfind("scenes/Test.json: ", 0), 0u) << error;
}

// Objects nested `levels` deep, each named "A".
std::string Nested(int levels) {
    // Opens all levels, then closes them, so the innermost object has an empty child list.
    // Nested(2) gives {"name": "A", "children": [{"name": "A", "children": []}]}. Working in loops
    // lets it produce 10000 levels without recursion of its own.
    std::string json;
    for (int i = 0; i < levels; ++i) {
        json += R"({"name": "A", "children": [)";
    }
    for (int i = 0; i < levels; ++i) {
        json += "]}";
    }
    return json;
}

TEST_F(SceneLoaderTest, NestingIsLimitedTo64Levels) {
    // The path of the object at level 64: 63 times "A/" and a final "A". The error names this
    // object, the last one allowed, because its child list is where the limit is passed.
    std::string deepest;
    for (int i = 0; i < 63; ++i) {
        deepest += "A/";
    }
    deepest += "A";
    // The 64th object still has a "children" key with an empty list, which is accepted; it takes
    // an actual 65th object to fail.
    ASSERT_TRUE(Build(R"({"objects": [)" + Nested(64) + "]}")) << error;
    EXPECT_EQ(world.Objects().size(), 64U);

    // 65 is the first depth refused. 10000 must give the very same line, which shows that the
    // loader stops at the limit and does not first walk to the bottom.
    for (const int levels : {65, 10000}) {
        SCOPED_TRACE(levels);
        EXPECT_FALSE(Build(R"({"objects": [)" + Nested(levels) + "]}"));
        EXPECT_EQ(error,
                  "scenes/Test.json: " + deepest + ": children: nested deeper than 64 levels");
        std::string why;
        EXPECT_FALSE(loader.AddTemplate("Deep", Nested(levels), why));
        EXPECT_EQ(why,
                  "templates/Deep.json: " + deepest + ": children: nested deeper than 64 levels");
        // A refused template must not be findable afterwards, not even in part.
        EXPECT_EQ(loader.FindTemplate("Deep"), nullptr);
    }
}

TEST_F(SceneLoaderTest, TemplateWithANumberTooLargeNamesItsFile) {
    std::string why;
    EXPECT_FALSE(loader.AddTemplate(
        "Mine",
        R"({"name": "Mine", "components": [{"type": "Probe", "fields": {"amount": 1e400}}]})",
        why));
    // The parser fails before any object is known, so the line has the file label and the parser's
    // message but no object path.
    EXPECT_EQ(why, "templates/Mine.json: [json.exception.out_of_range.406] number overflow "
                   "parsing '1e400'");
    EXPECT_EQ(loader.FindTemplate("Mine"), nullptr);
}

TEST_F(SceneLoaderTest, ErrorLinesQuoteAtMost200CharactersOfTheBadValue) {
    const std::string huge(5000, 'x');
    // The cut value keeps its quotes, with the three dots inside them: 200 characters, then "...",
    // then the closing quote.
    const std::string quoted = "\"" + std::string(200, 'x') + "...\"";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"objects": [{"name": "A", ")" + huge + R"(": 1}]})", "A: unknown key " + quoted},
        {R"({"objects": [{"name": "A", "components": [{"type": ")" + huge + R"("}]}]})",
         "A: unknown component type " + quoted},
        {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"mood": ")" +
             huge + R"("}}]}]})",
         "A: Probe.mood: no value " + quoted + " in Mood"},
    };
    // Three places where text from the file is quoted back: an object key, a component type and an
    // enum value.
    for (const auto& [json, line] : cases) {
        EXPECT_FALSE(Build(json));
        EXPECT_EQ(error, "scenes/Test.json: " + line);
    }
    // Here the string never ends, so the parser reports the error and may quote what it had read.
    // The 400 limit leaves room for its own words around the cut text, whose length is not fixed
    // here.
    EXPECT_FALSE(Build(R"({"objects": [{"name": ")" + huge));
    EXPECT_LT(error.size(), 400U) << "an unterminated text is cut too";
}

TEST_F(SceneLoaderTest, BrokenTemplateIsNotKept) {
    std::string why;
    // The bad reference is found when the template is added, without waiting for a scene to place
    // a copy.
    EXPECT_FALSE(loader.AddTemplate(
        "Bad",
        R"({"name": "Bad", "components": [{"type": "Probe", "fields": {"other": "Bad/X"}}]})",
        why));
    EXPECT_EQ(why, "templates/Bad.json: Bad: Probe.other: no object \"Bad/X\"");
    EXPECT_EQ(loader.FindTemplate("Bad"), nullptr);
}

TEST_F(SceneLoaderTest, BrokenSceneRunsNothing) {
    // The journal is shared between tests and this fixture's SetUp does not clear it, so entries
    // from an earlier test would otherwise fail the final check.
    testing_support::TheJournal().Clear();
    // "A" is valid and carries a Probe; the fault lies in "B". The point is that A's component
    // must not hear a single step because of a fault elsewhere in the file.
    EXPECT_FALSE(Build(R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]},
                                       {"name": "B", "components": [{"type": "Nope"}]}]})"));
    // Running a frame gives anything left over from the failed build its chance to start and write
    // to the journal.
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(testing_support::TheJournal().entries.empty());
}

// A scene read and parsed ahead of its load builds what the file held then, once; a file
// that cannot be read or parsed is not kept, and its load fails with the line it always
// gives, at load time. Each case loads once with a prefetch and once without.
struct PrefetchCase {
    const char* what;
    const char* file; // null: no such file
    // Whether the prefetch is held for the next load. This depends on the text being readable
    // JSON, not on its being a usable scene.
    bool kept;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PrefetchCase& c, std::ostream* out) {
    *out << c.what;
}

// Gives each case a fresh assets folder on disk and removes it afterwards, so no file passes from
// one case to the next.
class ScenePrefetch : public ::testing::TestWithParam<PrefetchCase> {
protected:
    void SetUp() override {
        testing_support::RegisterTestTypes();
        std::filesystem::create_directories(assets / "scenes");
    }
    void TearDown() override { std::filesystem::remove_all(assets); }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next call reads it. Opening it this way also replaces any earlier content.
    void Write(const char* text) { std::ofstream(assets / "scenes" / "Menu.json") << text; }
    // The process id keeps test processes running at the same time out of each other's folders.
    const std::filesystem::path assets = std::filesystem::temp_directory_path() /
                                         ("skyreach-prefetch-" + std::to_string(::getpid()));
};

TEST_P(ScenePrefetch, LoadsAsWithoutItAndReadsTheFileAgainAfter) {
    const PrefetchCase& c = GetParam();
    if (c.file != nullptr) {
        Write(c.file);
    }
    platform::SceneLoader ahead(assets.string());
    ahead.Prefetch("Menu");
    EXPECT_EQ(ahead.Prefetched("Menu"), c.kept) << c.what;
    // Changed on disk after the prefetch: the first load still builds what was read.
    Write(R"({"objects": [{"name": "Changed"}]})");
    platform::World aheadWorld;
    std::string aheadError;
    const bool aheadOk = ahead.BuildScene(aheadWorld, "Menu", aheadError);
    EXPECT_FALSE(ahead.Prefetched("Menu")) << c.what << ": a prefetch is used once";

    // Puts back the file as it was when the prefetch ran, so the plain loader below meets the same
    // input.
    if (c.file != nullptr) {
        Write(c.file);
    } else {
        // The "Changed" scene was written in this case too, so the file has to be deleted to be
        // missing again.
        std::filesystem::remove(assets / "scenes" / "Menu.json");
    }
    platform::SceneLoader plain(assets.string());
    platform::World plainWorld;
    std::string plainError;
    // For a kept case both loads must agree, in success or failure. For a case not kept, `aheadOk`
    // is true because that load built "Changed", so `c.kept` is what makes the expected result
    // false. Example: "malformed" gives false && true, and the plain load must fail.
    EXPECT_EQ(plain.BuildScene(plainWorld, "Menu", plainError), c.kept && aheadOk) << c.what;
    if (c.kept) {
        EXPECT_EQ(aheadError, plainError) << c.what;
        EXPECT_EQ(aheadWorld.Find("A") != nullptr, plainWorld.Find("A") != nullptr) << c.what;
    } else {
        // Not kept: the load read the file as it was then.
        EXPECT_TRUE(aheadOk) << c.what << ": " << aheadError;
        EXPECT_NE(aheadWorld.Find("Changed"), nullptr) << c.what;
        EXPECT_FALSE(plainError.empty()) << c.what;
    }
    // "Changed" may appear in the world exactly when there was no prefetch to build from.
    EXPECT_EQ(aheadWorld.Find("Changed") != nullptr, !c.kept) << c.what;

    // The next load of the same scene reads the file again.
    Write(R"({"objects": [{"name": "Again"}]})");
    platform::World again;
    ASSERT_TRUE(ahead.BuildScene(again, "Menu", aheadError)) << aheadError;
    EXPECT_NE(again.Find("Again"), nullptr) << c.what;
}

// The second and third rows matter most: they parse and are kept, yet fail at load, so their error
// must read the same from a prefetched document as from the file.
INSTANTIATE_TEST_SUITE_P(
    Table, ScenePrefetch,
    ::testing::Values(
        PrefetchCase{"a good scene",
                     R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})", true},
        PrefetchCase{"parses, but is no scene", R"({"things": []})", true},
        PrefetchCase{"parses, fails to build",
                     R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", true},
        PrefetchCase{"malformed", R"({"objects": [)", false},
        PrefetchCase{"missing", nullptr, false}));

// A scene's text and parsed values stay off the general heap: there they left about a
// megabyte of free holes, resident at the first menu frame, between the objects built after
// them. Reading and parsing a file of more than a megabyte (more than one of the blocks its
// values go in) takes a handful of blocks from operator new, not one per value; the scene
// builds all the same.
TEST(SceneDocument, ReadingAndParsingKeepOffTheHeap) {
    testing_support::RegisterTestTypes();
    const std::filesystem::path assets = std::filesystem::temp_directory_path() /
                                         ("skyreach-document-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets / "scenes");
    // At roughly 660 characters an object, 2000 of them make about 1.3 million bytes, past the
    // 1,048,576 asserted below. The tags alone would come to 1,000,000 and fall short.
    constexpr int kObjects = 2000;
    {
        const std::string tag(500, 't'); // past any short-string buffer
        // The enclosing block closes the stream, so the whole text is written out before the size
        // is checked and the file is read.
        std::ofstream out(assets / "scenes" / "Big.json");
        out << R"({"objects": [)";
        for (int i = 0; i < kObjects; ++i) {
            out << (i > 0 ? "," : "") << R"({"name": "Object)" << i << R"(", "tag": ")" << tag
                << R"(", "position": [1, 2, 3], "components": [{"type": "Probe", "fields": )"
                << R"({"label": "a label too long to be short", "number": )" << i << "}}]}";
        }
        out << "]}";
    }
    ASSERT_GT(std::filesystem::file_size(assets / "scenes" / "Big.json"), std::uintmax_t{1} << 20);

    platform::SceneLoader loader(assets.string());
    // Counting starts after the loader is constructed, so its own setup is left out, and the count
    // is read before the world is built.
    const testing_support::AllocationScope reading;
    loader.Prefetch("Big");
    // Each object has two strings too long for a short-string buffer. Allocating those one by one
    // would already take 4000 calls, so a limit of 40 separates the two designs clearly.
    EXPECT_LT(reading.Count(), 40);
    // Without this check, a prefetch that gave up early would pass the count above by doing
    // nothing.
    ASSERT_TRUE(loader.Prefetched("Big"));

    platform::World world;
    std::string error;
    EXPECT_TRUE(loader.BuildScene(world, "Big", error)) << error;
    // Object1999 is the last one written, so finding it with its full tag shows that the file was
    // read to its end.
    const std::string last = "Object" + std::to_string(kObjects - 1);
    ASSERT_NE(world.Find(last), nullptr);
    EXPECT_EQ(world.Find(last)->Tag(), std::string(500, 't'));
    std::filesystem::remove_all(assets);
}

// A file's line names it by its path from the assets folder's parent, however the folder is
// written: as it is, through a "." on the way, with a slash at its end (the folder's own
// name then left out, as it always was).
TEST(SceneLoaderLabels, AFileIsNamedFromTheAssetsFoldersParent) {
    testing_support::RegisterTestTypes();
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    const std::string folder = "skyreach-labels-" + std::to_string(::getpid());
    std::filesystem::create_directories(parent / folder / "scenes");
    // The text is cut off on purpose: a failing load is what produces a line with the label in it.
    std::ofstream(parent / folder / "scenes" / "Bad.json") << R"({"objects": [)";
    const std::string named = folder + "/scenes/Bad.json: ";
    // The third row differs because a path ending in a slash has an empty last part: its
    // parent_path is the folder itself, so the label starts below it, at "scenes".
    const struct {
        std::string assets;
        std::string label;
    } cases[] = {
        {(parent / folder).string(), named},
        {(parent / "." / folder).string(), named},
        {(parent / folder).string() + "/", "scenes/Bad.json: "},
    };
    for (const auto& c : cases) {
        platform::SceneLoader loader(c.assets);
        platform::World world;
        std::string error;
        EXPECT_FALSE(loader.BuildScene(world, "Bad", error)) << c.assets;
        // Compares the start of the line only; the parser's message after the label is not the
        // subject here.
        EXPECT_EQ(error.rfind(c.label, 0), 0u) << c.assets << ": " << error;
    }
    std::filesystem::remove_all(parent / folder);
}

} // namespace
