#pragma once
// Makes a folder refuse writes for the settings store, as a read-only home or a root-owned
// folder does. Where the tests run as an ordinary user the folder's (and optionally the
// file's) write permission is really taken away. Root may write anywhere, so there the same
// refusals come from a SQLite file layer installed into the store's open: it passes every
// call to SQLite's default layer but, inside the folder, fails to create files (the WAL and
// journal included) and to delete them, and opens files for reading only when the files
// themselves are read-only. Either way the store meets the errors SQLite gives on a real
// read-only folder.

#include "platform/settings/sqlite/SqliteSettings.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace skyreach_test {

class ReadOnlyFolder {
public:
    // folderToo: no file can be made or removed in the folder; filesToo: the files already
    // in it cannot be written.
    ReadOnlyFolder(const std::string& folder, bool folderToo, bool filesToo)
        : folder_(folder), folderToo_(folderToo), filesToo_(filesToo) {
        if (geteuid() != 0) {
            if (filesToo_) {
                for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
                    chmod(entry.path().c_str(), 0444);
                }
            }
            if (folderToo_) {
                chmod(folder_.c_str(), 0555);
            }
            return;
        }
        Install();
    }
    ~ReadOnlyFolder() {
        if (geteuid() != 0) {
            chmod(folder_.c_str(), 0755);
            for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
                chmod(entry.path().c_str(), 0644);
            }
            return;
        }
        platform::SqliteSettings::UseFileLayer(nullptr);
        sqlite3_vfs_unregister(&vfs_);
        gActive = nullptr;
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    // A file of the layer: the default layer's file follows this header in the same block.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        const char* name; // SQLite keeps the name alive while the file is open
    };

    static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    void Install() {
        gActive = this;
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "skyreach-read-only-folder";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &Open;
        vfs_.xDelete = &Delete;
        vfs_.xAccess = &Access;
        vfs_.pNext = nullptr;
        InstallMethods();
        sqlite3_vfs_register(&vfs_, 0);
        platform::SqliteSettings::UseFileLayer(vfs_.zName);
    }

    bool Inside(const char* name) const {
        return name != nullptr && std::strncmp(name, folder_.c_str(), folder_.size()) == 0 &&
               name[folder_.size()] == '/';
    }

    static bool Exists(const char* name) { return access(name, F_OK) == 0; }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        ReadOnlyFolder& self = *gActive;
        File* mine = reinterpret_cast<File*>(file);
        mine->base.pMethods = nullptr;
        mine->real = reinterpret_cast<sqlite3_file*>(mine + 1);
        mine->name = name;
        if (self.Inside(name)) {
            if (self.folderToo_ && !Exists(name)) {
                // A new file cannot be made in the folder: SQLite's own answer for its side
                // files, and "cannot open" for the database itself.
                const bool sideFile = (flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
                return sideFile ? SQLITE_READONLY_DIRECTORY : SQLITE_CANTOPEN;
            }
            if (self.filesToo_ && Exists(name) && (flags & SQLITE_OPEN_READWRITE) != 0) {
                flags =
                    (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
            }
        }
        const int rc = self.real_->xOpen(self.real_, name, mine->real, flags, outFlags);
        if (rc == SQLITE_OK) {
            mine->base.pMethods = &self.methods_;
        }
        return rc;
    }

    static int Delete(sqlite3_vfs*, const char* name, int syncDir) {
        ReadOnlyFolder& self = *gActive;
        if (self.folderToo_ && self.Inside(name)) {
            return SQLITE_IOERR_DELETE;
        }
        return self.real_->xDelete(self.real_, name, syncDir);
    }

    static int Access(sqlite3_vfs*, const char* name, int what, int* result) {
        ReadOnlyFolder& self = *gActive;
        if (what == SQLITE_ACCESS_READWRITE && self.Inside(name) &&
            (self.filesToo_ || (self.folderToo_ && !Exists(name)))) {
            *result = 0;
            return SQLITE_OK;
        }
        return self.real_->xAccess(self.real_, name, what, result);
    }

    // The shared-memory index beside a WAL database is made by the default layer itself:
    // inside the folder it cannot be when it is not there yet.
    static int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
        File* mine = reinterpret_cast<File*>(file);
        if (gActive->folderToo_ && gActive->Inside(mine->name) &&
            !Exists((std::string(mine->name) + "-shm").c_str())) {
            return SQLITE_CANTOPEN;
        }
        return mine->real->pMethods->xShmMap(mine->real, page, size, extend, out);
    }

    void InstallMethods() {
        methods_.iVersion = 3;
        methods_.xClose = [](sqlite3_file* f) {
            const int rc = Real(f)->pMethods->xClose(Real(f));
            f->pMethods = nullptr;
            return rc;
        };
        methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return Real(f)->pMethods->xRead(Real(f), b, n, o);
        };
        methods_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            return Real(f)->pMethods->xWrite(Real(f), b, n, o);
        };
        methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) {
            return Real(f)->pMethods->xTruncate(Real(f), s);
        };
        methods_.xSync = [](sqlite3_file* f, int flags) {
            return Real(f)->pMethods->xSync(Real(f), flags);
        };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) {
            return Real(f)->pMethods->xFileSize(Real(f), s);
        };
        methods_.xLock = [](sqlite3_file* f, int l) {
            return Real(f)->pMethods->xLock(Real(f), l);
        };
        methods_.xUnlock = [](sqlite3_file* f, int l) {
            return Real(f)->pMethods->xUnlock(Real(f), l);
        };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* r) {
            return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
        };
        methods_.xFileControl = [](sqlite3_file* f, int op, void* a) {
            return Real(f)->pMethods->xFileControl(Real(f), op, a);
        };
        methods_.xSectorSize = [](sqlite3_file* f) {
            return Real(f)->pMethods->xSectorSize(Real(f));
        };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
            return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
        };
        methods_.xShmMap = &ShmMap;
        methods_.xShmLock = [](sqlite3_file* f, int o, int n, int flags) {
            return Real(f)->pMethods->xShmLock(Real(f), o, n, flags);
        };
        methods_.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
        methods_.xShmUnmap = [](sqlite3_file* f, int d) {
            return Real(f)->pMethods->xShmUnmap(Real(f), d);
        };
        methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
            return Real(f)->pMethods->xFetch(Real(f), o, n, p);
        };
        methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
            return Real(f)->pMethods->xUnfetch(Real(f), o, p);
        };
    }

    static inline ReadOnlyFolder* gActive = nullptr;

    std::string folder_;
    bool folderToo_ = false;
    bool filesToo_ = false;
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
};

} // namespace skyreach_test
