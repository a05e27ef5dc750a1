// The runtime's preparation, which the desktop game runs on a second thread while its window
// opens: prepared there and started here, the game starts as a plain start does, and a
// failed preparation says what a plain start says.

#include "app/Runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

// Goes through the same start-up twice, pass 0 with Start alone and pass 1 with Prepare on a
// worker thread, and compares the outcomes. Options gives both passes one fixed seed, so random
// choices cannot make them differ, and each pass gets its own data folder, so the second finds
// nothing left by the first. The worker is joined before its result is read or the runtime is used
// again, so the two threads do not touch them at the same time.
RuntimeOptions Options(const std::filesystem::path& data) {
    RuntimeOptions options;
    options.headless = true;
    options.settings = ":memory:";
    options.quiet = true;
    options.seedGiven = true;
    options.seed = 7;
    options.dataFolder = data.string();
    return options;
}

class RuntimePrepare : public ::testing::Test {
protected:
    // Both tests use the same path within one process, so it has to be cleared between them.
    void TearDown() override { std::filesystem::remove_all(dir); }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("skyreach-prepare-" + std::to_string(::getpid()));
};

TEST_F(RuntimePrepare, PreparedOnAnotherThreadTheGameStartsAsAPlainStart) {
    std::vector<std::string> names[2];
    for (int prepareAside = 0; prepareAside < 2; ++prepareAside) {
        Runtime runtime(Options(dir / std::to_string(prepareAside)));
        std::string error;
        if (prepareAside == 1) {
            bool ok = false;
            std::thread worker([&] { ok = runtime.Prepare(error); });
            worker.join();
            ASSERT_TRUE(ok) << error;
        }
        ASSERT_TRUE(runtime.Start(error)) << error;
        EXPECT_EQ(runtime.World().SceneName(), Runtime::kStartScene);
        runtime.RunFrames(3);
        EXPECT_EQ(runtime.World().SceneName(), "Game");
        for (const auto& object : runtime.World().Objects()) {
            // The list can still hold destroyed objects, which are no part of the scene being
            // compared.
            if (!object->IsDestroyed()) {
                names[prepareAside].push_back(object->Name());
            }
        }
    }
    // Two empty lists would be equal as well, so this shows that a scene was really built.
    EXPECT_GT(names[0].size(), 50u);
    EXPECT_EQ(names[0], names[1]);
}

TEST_F(RuntimePrepare, AFailedPreparationSaysWhatAPlainStartSays) {
    const auto assets = dir / "assets";
    std::filesystem::create_directories(assets / "scenes");
    std::filesystem::create_directories(assets / "templates");
    // The text breaks off inside the components array, so it cannot be parsed as JSON.
    std::ofstream(assets / "templates" / "Bad.json") << R"({"name": "Bad", "components": [)";
    std::string errors[2];
    for (int prepareAside = 0; prepareAside < 2; ++prepareAside) {
        RuntimeOptions options = Options(dir / std::to_string(prepareAside));
        options.assets = assets.string();
        Runtime runtime(options);
        if (prepareAside == 1) {
            // Starts as true, so the check below passes only if Prepare really returned false.
            bool ok = true;
            std::thread worker([&] { ok = runtime.Prepare(errors[1]); });
            worker.join();
            EXPECT_FALSE(ok);
        } else {
            EXPECT_FALSE(runtime.Start(errors[0]));
        }
    }
    EXPECT_NE(errors[0].find("templates/Bad.json: "), std::string::npos) << errors[0];
    // Both passes read the same asset folder, so even a path in the message has to match.
    EXPECT_EQ(errors[0], errors[1]);
}

} // namespace
