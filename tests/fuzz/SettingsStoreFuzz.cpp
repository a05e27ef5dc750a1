// Fuzz target: the settings store's readers over odd stored values. From the input a database
// file is built the way another tool (or an older or newer game) might have left it: the
// game's own table, or one with the same columns but no types and no checks, filled with rows
// whose name and values are of any SQLite kind (null, integer, real, text, blob, with any
// bytes); the header's marks may be changed too. Or the input is the file, byte for byte.
// The store then opens it and every key is read back as an integer, as a text and as a
// boolean, and written once more. Opening may set the file aside as damaged; nothing may
// crash, hang or leak, and a value read must be what the store says it holds.

#include "FuzzSupport.h"

#include "platform/settings/Settings.h"
#include "platform/settings/sqlite/SqliteSettings.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Layout : uint8_t { Own, Untyped, RawFile, kMaxValue = RawFile };
enum class Kind : uint8_t { Null, Integer, Real, Text, Blob, kMaxValue = Blob };

// A store file as the game makes it, with nothing in it.
const std::string& EmptyStore() {
    static const std::string bytes = [] {
        fuzz_support::QuietLog();
        const std::string path = fuzz_support::ScratchFolder() + "empty.db";
        platform::SqliteSettings::Open(path).reset();
        std::ifstream in(path, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.empty()) {
            fuzz_support::Abort("the store made no file at " + path);
        }
        return content;
    }();
    return bytes;
}

// Whether `text` is an optional sign and decimal digits of the same sign as `number`.
bool SpellsInteger(std::string_view text, int32_t number) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    return digits && negative == (number < 0);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Bind(sqlite3_stmt* statement, int index, FuzzedDataProvider& input,
          std::vector<std::string>& keys) {
    switch (input.ConsumeEnum<Kind>()) {
    case Kind::Null:
        sqlite3_bind_null(statement, index);
        break;
    case Kind::Integer:
        sqlite3_bind_int64(statement, index, input.ConsumeIntegral<int64_t>());
        break;
    case Kind::Real:
        sqlite3_bind_double(statement, index, input.ConsumeFloatingPoint<double>());
        break;
    case Kind::Text:
    case Kind::Blob: {
        const bool blob = input.remaining_bytes() % 2 == 0;
        std::string bytes = input.ConsumeRandomLengthString(64);
        if (index == 1) {
            keys.push_back(bytes);
        }
        if (blob) {
            sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_text64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
        }
        break;
    }
    }
}

// Fills the database at `path` with the rows the input describes.
void BuildDatabase(const std::string& path, Layout layout, FuzzedDataProvider& input,
                   std::vector<std::string>& keys) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        fuzz_support::Abort("cannot open the copy of the empty store");
    }
    // Rows the game itself would refuse: both values, neither, the wrong kinds.
    sqlite3_exec(db, "PRAGMA ignore_check_constraints=ON", nullptr, nullptr, nullptr);
    if (layout == Layout::Untyped) {
        sqlite3_exec(db, "DROP TABLE settings; CREATE TABLE settings (name, int_value, text_value)",
                     nullptr, nullptr, nullptr);
    }
    if (input.ConsumeBool()) {
        const std::string marks =
            "PRAGMA application_id=" + std::to_string(input.ConsumeIntegral<int32_t>()) +
            "; PRAGMA user_version=" + std::to_string(input.ConsumeIntegral<int32_t>());
        sqlite3_exec(db, marks.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings VALUES (?1, ?2, ?3)", -1, &insert,
                       nullptr);
    const int rows = input.ConsumeIntegralInRange(0, 16);
    for (int i = 0; i < rows && insert != nullptr; ++i) {
        for (int column = 1; column <= 3; ++column) {
            Bind(insert, column, input, keys);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

void RemoveAll(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename() != "empty.db") {
            fs::remove_all(entry.path(), ec);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& empty = EmptyStore();
    const std::string folder = fuzz_support::ScratchFolder();
    const std::string path = folder + "settings.db";
    FuzzedDataProvider input(data, size);
    const auto layout = input.ConsumeEnum<Layout>();
    std::vector<std::string> keys{"", "highScore", "music"};
    if (layout == Layout::RawFile) {
        WriteFile(path, input.ConsumeRemainingBytesAsString());
    } else {
        WriteFile(path, empty);
        BuildDatabase(path, layout, input, keys);
    }
    {
        auto store = platform::SqliteSettings::Open(path);
        for (const std::string& key : keys) {
            const bool has = store->HasKey(key);
            const int32_t number = store->GetInt(key);
            const std::string text = store->GetString(key);
            platform::ParseBool(text);
            // A key holds one kind: a missing one, or one read as the other kind, is 0 / "";
            // only a text of decimal digits also reads as the integer it spells.
            if (!has && (number != 0 || !text.empty())) {
                fuzz_support::Abort("a missing key reads as a value");
            }
            if (number != 0 && !text.empty() && !SpellsInteger(text, number)) {
                fuzz_support::Abort("a key reads as both an integer and a text");
            }
        }
        for (const std::string& key : keys) {
            store->SetString(key, store->GetString(key));
        }
    }
    RemoveAll(folder);
    return 0;
}
