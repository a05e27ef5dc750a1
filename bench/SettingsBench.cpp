// Cost of the SQLite settings store: opening the file at launch (about the size the game
// keeps), one committed write, and one read.

#include "platform/log/Log.h"
#include "platform/settings/sqlite/SqliteSettings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A store file in a fresh temporary folder, filled like a player's: ~30 keys of both kinds.
class StoreFile {
public:
    // Writes 8 + 3 + 11 + 5 + 3 = 30 keys, 19 strings and 11 integers. The store is a local, so
    // this handle is gone before a benchmark opens the file for itself.
    StoreFile() {
        std::string pattern = (fs::temp_directory_path() / "skyreach-bench-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and it creates
        // the folder under a name not yet taken.
        folder_ = mkdtemp(pattern.data());
        path_ = folder_ + "/settings.db";
        auto store = platform::SqliteSettings::Open(path_);
        for (int i = 0; i < 8; ++i) {
            store->SetString("Item" + std::to_string(i), "true");
        }
        for (const char* key : {"MenuMusicB", "SoundEffectsB", "controllerLeft"}) {
            store->SetString(key, "True");
        }
        for (const char* key : {"currentlySelectedIndex", "currentCoins", "survivalHigh", "proHigh",
                                "mineHigh", "unlockmine", "minelevel", "fbshare",
                                "RateUsPopUpCountRovan", "RateUsCompleteRovan", "Interneton"}) {
            store->SetInt(key, 1234);
        }
        for (const char* key : {"ONE", "LIKE_A_BOSS", "Pro", "Drifter", "Addicted"}) {
            store->SetString(key, std::string("TEST_ACHIEVEMENT_ID_") + key);
        }
        store->SetString("LastPlayed", "7/14/2025");
        store->SetString("padding1", std::string(200, 'p'));
        store->SetString("padding2", std::string(200, 'q'));
    }
    // Removes the whole folder, with whatever else SQLite left beside the database. The error_code
    // form reports a failed removal without throwing, which a destructor must not do. The
    // benchmarks declare the file before the store, so the store is destroyed first.
    ~StoreFile() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

void BM_SettingsOpenExisting(benchmark::State& state) {
    StoreFile file;
    for (auto _ : state) {
        // The store dies at the end of each pass, so the time covers closing as well as opening.
        auto store = platform::SqliteSettings::Open(file.Path());
        benchmark::DoNotOptimize(store.get());
    }
}
BENCHMARK(BM_SettingsOpenExisting)->Unit(benchmark::kMillisecond);

void BM_SettingsSetIntCommitted(benchmark::State& state) {
    StoreFile file;
    auto store = platform::SqliteSettings::Open(file.Path());
    int32_t value = 0;
    for (auto _ : state) {
        // The value rises on each pass, so no write repeats the number already stored.
        store->SetInt("currentCoins", ++value);
    }
}
BENCHMARK(BM_SettingsSetIntCommitted)->Unit(benchmark::kMicrosecond);

void BM_SettingsGetInt(benchmark::State& state) {
    StoreFile file;
    // Opened once outside the loop, so only the lookup is timed. The constructor of StoreFile has
    // already written this key as 1234.
    auto store = platform::SqliteSettings::Open(file.Path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->GetInt("currentCoins"));
    }
}
BENCHMARK(BM_SettingsGetInt);

} // namespace
