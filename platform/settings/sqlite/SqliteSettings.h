#pragma once
// The settings store of the desktop game: one SQLite database file. Every value is also held
// in memory, so reads never touch the disk and a value stays readable for the rest of the run
// even when writing it failed. Each write is committed (WAL journal, synchronous=FULL) before
// the call returns, so a crash or a killed process loses nothing that was already written.
//
// Opening never fails: a file that is not a readable settings database (an empty or
// few-byte file included), or that is another program's (a foreign application id, or
// tables, views, triggers or indexes other than ours), is renamed aside (kept byte for byte,
// never overwritten or deleted) and a fresh store is started in its place. A file the game
// may read but not write (a read-only file or folder, or a full disk) is opened read-only:
// its values are served and changes are kept in memory for the run only. When no file can be
// used at all, an in-memory store is returned and the game runs without keeping its
// settings. Each case writes one line to the debug log.
//
// Values another tool stored in a kind the game does not write read as: a REAL under the
// integer column truncated toward zero, a text as a text (see Settings for integer reads of
// it); anything else (a blob) reads as missing, with a warning naming the key.

#include "platform/settings/Settings.h"
#include "platform/settings/memory/MemorySettings.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteSettings final : public Settings {
public:
    // Opens or creates the store at path, creating missing parent folders. A damaged file is
    // moved to "<path>.damaged-<YYYYMMDD-HHMMSS>" (with "-2", "-3"... when that name is
    // taken) together with its -wal/-shm/-journal companions. ":memory:" gives an in-memory
    // store. Never returns null.
    static std::unique_ptr<Settings> Open(const std::string& path);

    ~SqliteSettings() override;
    SqliteSettings(const SqliteSettings&) = delete;
    SqliteSettings& operator=(const SqliteSettings&) = delete;

    bool HasKey(std::string_view key) const override;
    int32_t GetInt(std::string_view key) const override;
    void SetInt(std::string_view key, int32_t value) override;
    std::string GetString(std::string_view key) const override;
    void SetString(std::string_view key, std::string_view value) override;
    // Records live in the table "records" beside the settings; reads are served from memory
    // like the keys, and each write is committed before the call returns.
    void SetRecord(std::string_view name, std::string_view bytes) override;
    std::optional<std::string> GetRecord(std::string_view name) const override;
    void RemoveRecord(std::string_view name) override;
    std::vector<std::string> RecordNames() const override;

    // The SQLite file layer (VFS) later opens go through; null gives SQLite's default. A seam
    // for tests, which use it to refuse writes in a folder the way a read-only folder does
    // even where they run as root.
    static void UseFileLayer(const char* vfsName);

    const std::string& Path() const { return path_; }
    // True when the file could only be opened for reading: writes stay in memory.
    bool ReadOnly() const { return readOnly_; }
    // Values whose last write failed (e.g. disk full): readable in this run, retried with
    // every later write and once more when the store closes.
    size_t UnsavedCount() const { return unsaved_.size(); }

    // The value stored in the file's application_id field, which marks the file as ours.
    static constexpr int32_t kApplicationId = 0x536B5253; // "SkRS"
    // The layout version stored in user_version; later versions must keep reading this one.
    static constexpr int32_t kLayoutVersion = 1;

private:
    struct Failure {
        bool damaged = false; // the file's content is unusable (as opposed to locked, no access)
        int code = 0;         // SQLite's result code, when SQLite gave one
        std::string reason;
    };

    // How the file is opened: for writing, read-only, or immutable (read-only without the
    // side files SQLite would otherwise have to create beside a WAL database).
    enum class Access { ReadWrite, ReadOnly, Immutable };

    explicit SqliteSettings(std::string path);

    static std::unique_ptr<SqliteSettings> StartAny(const std::string& path, Failure& failure,
                                                    std::string& readOnlyReason);
    bool Start(Failure& failure, Access access);
    bool CheckOwner(Failure& failure);
    void LoadRow(sqlite3_stmt* statement);
    bool Check(Failure& failure);
    bool CheckLayout(Failure& failure, bool& hasTable);
    bool CreateTable(Failure& failure);
    void SetDurability();
    int QueryText(const char* sql, std::string& out);
    bool Prepare(Failure& failure);
    bool Load(Failure& failure);
    bool LoadRecords(Failure& failure);
    void WriteRecord(const char* sql, std::string_view name, const std::string_view* bytes);
    bool Fail(Failure& failure, int rc, const std::string& what);
    bool Damaged(Failure& failure, const std::string& reason);

    void Persist(std::string_view key);
    int WriteRow(std::string_view key);
    void RetryUnsaved();

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* setInt_ = nullptr;
    sqlite3_stmt* setString_ = nullptr;
    bool readOnly_ = false;
    bool damaged_ = false;
    MemorySettings cache_;
    std::set<std::string, std::less<>> unsaved_;
};

} // namespace platform
