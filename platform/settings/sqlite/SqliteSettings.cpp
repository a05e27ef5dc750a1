#include "platform/settings/sqlite/SqliteSettings.h"

#include "platform/log/Log.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A key holds exactly one kind: the integer column or the text column is set, never both.
// Keys and values only ever reach SQL as bound parameters.
constexpr const char* kCreateSql = "CREATE TABLE IF NOT EXISTS settings ("
                                   " name TEXT PRIMARY KEY NOT NULL,"
                                   " int_value INTEGER,"
                                   " text_value TEXT,"
                                   " CHECK ((int_value IS NULL) <> (text_value IS NULL))"
                                   ") WITHOUT ROWID";
constexpr const char* kSetIntSql =
    "INSERT OR REPLACE INTO settings (name, int_value, text_value) VALUES (?1, ?2, NULL)";
constexpr const char* kSetStringSql =
    "INSERT OR REPLACE INTO settings (name, int_value, text_value) VALUES (?1, NULL, ?2)";
constexpr const char* kLoadSql = "SELECT name, int_value, text_value FROM settings";
// Byte records (the daily run's recordings), apart from the keys.
constexpr const char* kCreateRecordsSql = "CREATE TABLE IF NOT EXISTS records ("
                                          " name TEXT PRIMARY KEY NOT NULL,"
                                          " data BLOB NOT NULL"
                                          ") WITHOUT ROWID";

// Short waits for a lock are ridden out; a file held longer by another process is not ours
// to take and is not treated as damaged.
constexpr int kBusyTimeoutMs = 1000;

// Companion files SQLite keeps beside a database; they belong to it and move with it.
constexpr std::array<const char*, 3> kCompanions = {"-wal", "-shm", "-journal"};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

const char* gFileLayer = nullptr;

bool IsDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Codes SQLite gives when the file or its folder refuses writes (WAL and journal side files
// included); such a file may still be read.
bool IsNoWriteCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

// Codes of a device that takes no more writes (a full disk: SQLite cannot even make the side
// files it reads a WAL store with). The file itself is sound and may still be read.
bool IsDeviceCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_IOERR || primary == SQLITE_FULL;
}

// The URI of a path, for the open parameters only a URI can carry.
std::string FileUri(const std::string& path, const char* parameters) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            constexpr const char* kHex = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            uri += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + "?" + parameters;
}

// SQLite treats a null pointer as SQL NULL; an empty text must stay an empty text.
const char* TextPointer(std::string_view text) {
    return text.data() != nullptr ? text.data() : "";
}

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    return sqlite3_bind_text64(statement, index, TextPointer(text), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return text != nullptr ? std::string_view(text, static_cast<size_t>(size)) : std::string_view();
}

// A value written by some other tool may not fit in 32 bits; it is clamped, not wrapped.
int32_t ClampToInt32(sqlite3_int64 value) {
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

// A REAL stored under the integer column is read truncated toward zero.
int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
    return text.data();
}

// A name beside the damaged file that no file (nor companion) uses yet.
std::string AsideName(const std::string& path) {
    const std::string base = path + ".damaged-" + TimeStamp();
    std::string name = base;
    for (int counter = 2;; ++counter) {
        bool taken = Exists(name);
        for (const char* companion : kCompanions) {
            taken = taken || Exists(name + companion);
        }
        if (!taken) {
            return name;
        }
        name = base + "-" + std::to_string(counter);
    }
}

// Renames the file and its companions; nothing is copied, overwritten or deleted.
bool MoveAside(const std::string& path, const std::string& aside, std::string& reason) {
    std::error_code error;
    fs::rename(path, aside, error);
    if (error) {
        reason = "could not rename it to " + Quoted(aside) + ": " + error.message();
        return false;
    }
    for (const char* companion : kCompanions) {
        if (!Exists(path + companion)) {
            continue;
        }
        fs::rename(path + companion, aside + companion, error);
        if (error) {
            reason = "could not rename " + Quoted(path + companion) + ": " + error.message();
            return false;
        }
    }
    return true;
}

bool EnsureParentFolder(const std::string& path, std::string& reason) {
    const fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) {
        return true;
    }
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) {
        reason = "could not create the folder " + Quoted(parent.string()) + ": " + error.message();
        return false;
    }
    return true;
}

// SQLite takes a file shorter than its 100-byte header for a new, empty database and would
// write over it; a store of ours is never that short once it exists, so such a file is not
// one and is kept aside like any other damaged file.
bool TooShort(const std::string& path, std::string& reason) {
    constexpr std::uintmax_t kHeaderBytes = 100;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return false;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size >= kHeaderBytes) {
        return false;
    }
    reason = "the file is " + std::to_string(size) + " bytes long, shorter than any database";
    return true;
}

std::unique_ptr<Settings> InMemoryInstead(const std::string& path, const std::string& reason) {
    Log::Error("settings: cannot use " + Quoted(path) + " (" + reason +
               "); using an in-memory store, settings will not be kept after this run");
    return std::make_unique<MemorySettings>();
}

} // namespace

std::unique_ptr<Settings> SqliteSettings::Open(const std::string& path) {
    if (path == ":memory:") {
        return std::make_unique<MemorySettings>();
    }
    std::string reason;
    if (!EnsureParentFolder(path, reason)) {
        return InMemoryInstead(path, reason);
    }
    Failure failure;
    std::string readOnlyReason;
    std::unique_ptr<SqliteSettings> store;
    if (!TooShort(path, failure.reason)) {
        store = StartAny(path, failure, readOnlyReason);
    } else {
        failure.damaged = true;
    }
    if (store && store->readOnly_) {
        Log::Warning("settings: " + Quoted(path) + " cannot be written (" + readOnlyReason +
                     "); its values are used, but changes made in this run will not be kept");
    }
    if (store) {
        return store;
    }
    if (!failure.damaged) {
        return InMemoryInstead(path, failure.reason);
    }
    const std::string aside = AsideName(path);
    if (!MoveAside(path, aside, reason)) {
        return InMemoryInstead(path, "it is damaged (" + failure.reason + ") and " + reason);
    }
    Log::Warning("settings: " + Quoted(path) + " is not a readable settings database (" +
                 failure.reason + "); kept it as " + Quoted(aside) + " and started a fresh store");
    Failure second;
    store.reset(new SqliteSettings(path));
    if (store->Start(second, Access::ReadWrite)) {
        return store;
    }
    return InMemoryInstead(path, second.reason);
}

void SqliteSettings::UseFileLayer(const char* vfsName) {
    gFileLayer = vfsName;
}

// Opens for writing; a file that may be read but not written is opened read-only instead,
// and immutable when even SQLite's side files (-wal, -shm) cannot be made beside it. Null
// with the first failure (or a later one that found damage) when no form works.
std::unique_ptr<SqliteSettings> SqliteSettings::StartAny(const std::string& path, Failure& failure,
                                                         std::string& readOnlyReason) {
    std::unique_ptr<SqliteSettings> store(new SqliteSettings(path));
    if (store->Start(failure, Access::ReadWrite)) {
        readOnlyReason = "the file is read-only";
        return store;
    }
    if (failure.damaged || !(IsNoWriteCode(failure.code) || IsDeviceCode(failure.code)) ||
        !Exists(path)) {
        return nullptr;
    }
    for (const Access access : {Access::ReadOnly, Access::Immutable}) {
        Failure retry;
        store.reset(new SqliteSettings(path));
        if (store->Start(retry, access)) {
            readOnlyReason = failure.reason;
            return store;
        }
        if (retry.damaged) {
            failure = retry;
            return nullptr;
        }
    }
    return nullptr;
}

SqliteSettings::SqliteSettings(std::string path) : path_(std::move(path)) {}

SqliteSettings::~SqliteSettings() {
    if (!unsaved_.empty() && !damaged_) {
        RetryUnsaved();
    }
    if (!unsaved_.empty()) {
        Log::Error("settings: " + std::to_string(unsaved_.size()) +
                   " values could not be saved in " + Quoted(path_) + " and are lost");
    }
    sqlite3_finalize(setInt_);
    sqlite3_finalize(setString_);
    if (db_ != nullptr && damaged_) {
        // Closing the last connection would normally fold the WAL back into the file; a
        // damaged file is kept exactly as it was found.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sqlite3_close_v2(db_);
}

// Records that the file's content is unusable. Always false.
bool SqliteSettings::Damaged(Failure& failure, const std::string& reason) {
    failure = {true, 0, reason};
    damaged_ = true;
    return false;
}

// Records why opening failed and whether the file itself is to blame. Always false.
bool SqliteSettings::Fail(Failure& failure, int rc, const std::string& what) {
    failure.damaged = IsDamageCode(rc);
    failure.code = rc;
    failure.reason = what + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    damaged_ = failure.damaged;
    return false;
}

// Opens the connection, checks the file is ours and intact, sets durability and loads every
// value. On failure the connection is left for the destructor to close.
bool SqliteSettings::Start(Failure& failure, Access access) {
    int flags = SQLITE_OPEN_NOMUTEX;
    std::string name = path_;
    if (access == Access::ReadWrite) {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    } else {
        flags |= SQLITE_OPEN_READONLY;
    }
    if (access == Access::Immutable) {
        flags |= SQLITE_OPEN_URI;
        name = FileUri(path_, "immutable=1");
    }
    int rc = sqlite3_open_v2(name.c_str(), &db_, flags, gFileLayer);
    if (rc != SQLITE_OK) {
        return Fail(failure, rc, "open");
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // SQLite also falls back to read-only by itself when the file is not writable.
    readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
    if (!Check(failure)) {
        return false;
    }
    if (readOnly_) {
        return Load(failure) && LoadRecords(failure);
    }
    SetDurability();
    if (sqlite3_exec(db_, kCreateRecordsSql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return Fail(failure, sqlite3_errcode(db_), "create records");
    }
    return Prepare(failure) && Load(failure) && LoadRecords(failure);
}

// Runs a statement that gives one row and returns its first column as text.
int SqliteSettings::QueryText(const char* sql, std::string& out) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
    }
    if (rc == SQLITE_ROW) {
        out = ColumnText(statement, 0);
    }
    sqlite3_finalize(statement);
    return rc;
}

// The file must pass SQLite's own consistency check, carry no other program's mark and, if
// it already has the settings table, have the columns this version reads. A file without the
// table (new, empty, or made by another part of the game first) gets it.
bool SqliteSettings::Check(Failure& failure) {
    std::string verdict;
    int rc = QueryText("PRAGMA quick_check", verdict);
    if (rc != SQLITE_ROW) {
        return Fail(failure, rc, "check");
    }
    if (verdict != "ok") {
        return Damaged(failure, "check: " + verdict);
    }
    if (!CheckOwner(failure)) {
        return false;
    }
    bool hasTable = false;
    if (!CheckLayout(failure, hasTable)) {
        return false;
    }
    return hasTable || readOnly_ || CreateTable(failure);
}

// Another program's database is not taken over: it carries that program's application id or
// tables of its own, and is treated like a damaged file (kept aside, never changed). The
// desktop game-services client keeps its two tables in this file too; they are ours.
bool SqliteSettings::CheckOwner(Failure& failure) {
    std::string applicationId;
    int rc = QueryText("PRAGMA application_id", applicationId);
    if (rc != SQLITE_ROW) {
        return Fail(failure, rc, "read header");
    }
    if (applicationId != "0" && applicationId != std::to_string(kApplicationId)) {
        return Damaged(failure, "the file belongs to another program");
    }
    std::string others;
    // A trigger, view or index of someone else's acts on our tables behind our back (a
    // deleting trigger would wipe confirmed values), so it makes the file foreign too.
    rc = QueryText("SELECT count(*) FROM sqlite_master WHERE"
                   " name NOT IN ('settings', 'records', 'gameservices_scores',"
                   " 'gameservices_progress')"
                   " AND name NOT LIKE 'sqlite!_%' ESCAPE '!'",
                   others);
    if (rc != SQLITE_ROW) {
        return Fail(failure, rc, "read layout");
    }
    if (others != "0") {
        return Damaged(failure,
                       "the file holds another program's tables, views, triggers or indexes");
    }
    return true;
}

// hasTable tells whether the settings table exists; a table without our columns is damage.
bool SqliteSettings::CheckLayout(Failure& failure, bool& hasTable) {
    std::set<std::string, std::less<>> columns;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(settings)", -1, &statement, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            columns.emplace(ColumnText(statement, 1));
        }
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        return Fail(failure, rc, "read layout");
    }
    hasTable = !columns.empty();
    for (const char* column : {"name", "int_value", "text_value"}) {
        if (hasTable && columns.count(column) == 0) {
            return Damaged(failure, "the settings table has an unexpected layout");
        }
    }
    return true;
}

// Creates the table and marks the file as ours, in one transaction.
bool SqliteSettings::CreateTable(Failure& failure) {
    const std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateSql +
                               "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                               "; PRAGMA user_version=" + std::to_string(kLayoutVersion) +
                               "; COMMIT";
    const int rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        return true;
    }
    Fail(failure, rc, "create");
    if (sqlite3_get_autocommit(db_) == 0) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return false;
}

// Sets durability: each commit is on the device's storage before the write call returns.
void SqliteSettings::SetDurability() {
    std::string mode;
    QueryText("PRAGMA journal_mode=WAL", mode);
    if (mode != "wal") {
        Log::Info("settings: " + Quoted(path_) + " uses the " + mode +
                  " journal; writes are still committed one by one");
    }
    sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
}

// The write statements live as long as the store, so a write is one bind-step-reset.
bool SqliteSettings::Prepare(Failure& failure) {
    int rc = sqlite3_prepare_v3(db_, kSetIntSql, -1, SQLITE_PREPARE_PERSISTENT, &setInt_, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v3(db_, kSetStringSql, -1, SQLITE_PREPARE_PERSISTENT, &setString_,
                                nullptr);
    }
    if (rc != SQLITE_OK) {
        return Fail(failure, rc, "prepare");
    }
    return true;
}

// Reads every row into the in-memory copy that serves all reads.
bool SqliteSettings::Load(Failure& failure) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, kLoadSql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        return Fail(failure, rc, "load");
    }
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        LoadRow(statement);
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        return Fail(failure, rc, "load");
    }
    return true;
}

// The game writes an integer or a text; what another tool may have stored instead is read
// the way that keeps its value (a REAL truncated, a text under the integer column as text).
void SqliteSettings::LoadRow(sqlite3_stmt* statement) {
    const std::string_view name = ColumnText(statement, 0);
    switch (sqlite3_column_type(statement, 1)) {
    case SQLITE_INTEGER:
        cache_.SetInt(name, ClampToInt32(sqlite3_column_int64(statement, 1)));
        return;
    case SQLITE_FLOAT:
        cache_.SetInt(name, TruncateToInt32(sqlite3_column_double(statement, 1)));
        return;
    case SQLITE_TEXT:
        cache_.SetString(name, ColumnText(statement, 1));
        return;
    case SQLITE_NULL:
        if (sqlite3_column_type(statement, 2) == SQLITE_TEXT) {
            cache_.SetString(name, ColumnText(statement, 2));
            return;
        }
        break;
    default:
        break;
    }
    Log::Warning("settings: stored " + Quoted(std::string(name)) + " in " + Quoted(path_) +
                 " holds neither a number nor a text; it reads as missing");
}

bool SqliteSettings::HasKey(std::string_view key) const {
    return cache_.HasKey(key);
}

int32_t SqliteSettings::GetInt(std::string_view key) const {
    return cache_.GetInt(key);
}

void SqliteSettings::SetInt(std::string_view key, int32_t value) {
    cache_.SetInt(key, value);
    Persist(key);
}

std::string SqliteSettings::GetString(std::string_view key) const {
    return cache_.GetString(key);
}

void SqliteSettings::SetString(std::string_view key, std::string_view value) {
    cache_.SetString(key, value);
    Persist(key);
}

// Writes the key's in-memory value to the file. A failed write is logged and remembered; the
// value stays readable for this run and is written again with the next successful write.
void SqliteSettings::Persist(std::string_view key) {
    if (readOnly_) {
        return; // the one warning at open said changes are not kept
    }
    const int rc = WriteRow(key);
    if (rc != SQLITE_DONE) {
        Log::Error("settings: could not save " + Quoted(std::string(key)) + " in " + Quoted(path_) +
                   " (" + sqlite3_errstr(rc) +
                   "); the value is kept for this run and saving is retried with the next write");
        unsaved_.emplace(key);
        return;
    }
    auto it = unsaved_.find(key);
    if (it != unsaved_.end()) {
        unsaved_.erase(it);
    }
    if (!unsaved_.empty()) {
        RetryUnsaved();
    }
}

// One committed statement; returns SQLITE_DONE when the value is on the device's storage.
int SqliteSettings::WriteRow(std::string_view key) {
    const MemorySettings::Value* value = cache_.Find(key);
    if (value == nullptr) {
        return SQLITE_MISUSE;
    }
    sqlite3_stmt* statement = nullptr;
    int rc = SQLITE_OK;
    if (const int32_t* number = std::get_if<int32_t>(value)) {
        statement = setInt_;
        rc = BindText(statement, 1, key);
        if (rc == SQLITE_OK) {
            rc = sqlite3_bind_int64(statement, 2, *number);
        }
    } else {
        statement = setString_;
        rc = BindText(statement, 1, key);
        if (rc == SQLITE_OK) {
            rc = BindText(statement, 2, std::get<std::string>(*value));
        }
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc != SQLITE_DONE && sqlite3_get_autocommit(db_) == 0) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
}

// Writes the values of earlier failed writes; stops at the first that still fails.
void SqliteSettings::RetryUnsaved() {
    size_t saved = 0;
    while (!unsaved_.empty()) {
        auto it = unsaved_.begin();
        if (WriteRow(*it) != SQLITE_DONE) {
            break;
        }
        unsaved_.erase(it);
        ++saved;
    }
    if (saved > 0 && unsaved_.empty()) {
        Log::Info("settings: values that could not be saved earlier are now saved in " +
                  Quoted(path_));
    }
}

// A file from before the records table (opened read-only) simply has none.
bool SqliteSettings::LoadRecords(Failure& failure) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT name, data FROM records", -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return readOnly_ || Fail(failure, rc, "load records");
    }
    // The game keeps a few dozen small records; a file holding more, or larger ones, was
    // not written by it, and what lies beyond these bounds is left unread.
    constexpr int kMaxRecords = 1000;
    constexpr int kMaxRecordBytes = 1 << 20;
    int loaded = 0;
    int skipped = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const void* data = sqlite3_column_blob(statement, 1);
        const int size = sqlite3_column_bytes(statement, 1);
        if (loaded == kMaxRecords || size > kMaxRecordBytes) {
            ++skipped;
            continue;
        }
        ++loaded;
        cache_.SetRecord(ColumnText(statement, 0),
                         std::string_view(static_cast<const char*>(data),
                                          data != nullptr ? static_cast<size_t>(size) : 0));
    }
    sqlite3_finalize(statement);
    if (skipped > 0) {
        Log::Warning("settings: " + Quoted(path_) + " has " + std::to_string(skipped) +
                     " record(s) too many or too large for the game; they are not read");
    }
    if (rc != SQLITE_DONE) {
        return Fail(failure, rc, "load records");
    }
    return true;
}

void SqliteSettings::SetRecord(std::string_view name, std::string_view bytes) {
    cache_.SetRecord(name, bytes);
    WriteRecord("INSERT OR REPLACE INTO records (name, data) VALUES (?1, ?2)", name, &bytes);
}

std::optional<std::string> SqliteSettings::GetRecord(std::string_view name) const {
    return cache_.GetRecord(name);
}

void SqliteSettings::RemoveRecord(std::string_view name) {
    cache_.RemoveRecord(name);
    WriteRecord("DELETE FROM records WHERE name = ?1", name, nullptr);
}

std::vector<std::string> SqliteSettings::RecordNames() const {
    return cache_.RecordNames();
}

// Records are written rarely (once at the end of a best run), so the statement is made for
// each write. A failed write keeps the record in memory for this run only, said in the log.
void SqliteSettings::WriteRecord(const char* sql, std::string_view name,
                                 const std::string_view* bytes) {
    if (readOnly_ || damaged_ || db_ == nullptr) {
        return;
    }
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = BindText(statement, 1, name);
    }
    if (rc == SQLITE_OK && bytes != nullptr) {
        rc = sqlite3_bind_blob64(statement, 2, bytes->data(), bytes->size(), SQLITE_TRANSIENT);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        Log::Error("settings: could not save the record " + Quoted(std::string(name)) + " in " +
                   Quoted(path_) + " (" + sqlite3_errstr(rc) + "); it is kept for this run only");
    }
}

} // namespace platform
