#pragma once
// Libraries the first frame does not need (libcurl, SDL2_mixer, SDL2_image) are opened when
// first used instead of by the program loader before main. A backend calls such a library
// through a table of its functions, filled once by a LibraryBinder: in a build with
// SKYREACH_LIBRARIES_ON_USE (desktop Linux) from the library opened by its versioned name,
// otherwise (phone builds) from the functions linked into the program. The code above the
// table is the same in both builds. A backend declares its table in its source file:
//
//   #define CURL_FUNCTIONS(X) X(easy_init, curl_easy_init) X(easy_cleanup, curl_easy_cleanup)
//   SKYREACH_LIBRARY(CurlFunctions, OpenCurl, "libcurl.so.4", CURL_FUNCTIONS)
//   ...
//   if (const CurlFunctions* curl = OpenCurl().Get()) { CURL* easy = curl->easy_init(); }
//   else { ... OpenCurl().error says why ... }
//
// A library that cannot be opened, or lacks one of the functions, leaves the table unusable
// and says why in one line; its backend then fails the way it fails without the feature
// (no sound, a download error). An opened library is never closed, so its functions stay
// valid for the life of the process.

#include <string>
#include <type_traits>

namespace platform {

#if SKYREACH_LIBRARIES_ON_USE
inline constexpr bool kLibrariesOnUse = true;
// A linked function's address, which a build that opens the library on use never takes.
#define SKYREACH_LINKED(function) nullptr
#else
inline constexpr bool kLibrariesOnUse = false;
#define SKYREACH_LINKED(function) (&::function)
#endif

class LibraryBinder {
public:
    // Opens the library when this build opens libraries on use; does nothing otherwise.
    explicit LibraryBinder(const char* soname);

    // Sets `slot` to the function called `name`: found in the opened library, or `linked`.
    template <class Function>
    void Bind(Function& slot, const char* name, std::type_identity_t<Function> linked) {
        if constexpr (kLibrariesOnUse) {
            slot = reinterpret_cast<Function>(Find(name));
        } else {
            slot = linked;
        }
    }

    // Empty while the library is open and every function bound so far was found; otherwise
    // the first reason it is not, in the loader's words (they name the library or the
    // function).
    const std::string& Error() const { return error_; }

private:
    void* Find(const char* name);

    [[maybe_unused]] void* handle_ = nullptr; // used where libraries are opened on use
    std::string error_;
};

// The functions of one library, filled once; usable only while `error` is empty.
template <class Functions>
struct LibraryTable {
    Functions functions{};
    std::string error;

    const Functions* Get() const { return error.empty() ? &functions : nullptr; }
};

// Fills a table: `bindAll(binder, functions)` binds each function, then the binder's reason,
// if any, is the table's.
template <class Functions, class BindAll>
LibraryTable<Functions> BindLibrary(const char* soname, BindAll bindAll) {
    LibraryTable<Functions> table;
    LibraryBinder binder(soname);
    bindAll(binder, table.functions);
    table.error = binder.Error();
    return table;
}

// One member of a table: X(member, function) of a backend's list.
#define SKYREACH_LIBRARY_SLOT(member, function) decltype(&::function) member = nullptr;
#define SKYREACH_LIBRARY_BIND(member, function) \
    binder.Bind(functions.member, #function, SKYREACH_LINKED(function));

// Defines the table type `Functions` (a member per entry of LIST, a list of
// X(member, function)) and `open()`, which binds the table at its first call and keeps it.
#define SKYREACH_LIBRARY(Functions, open, soname, LIST)                                        \
    struct Functions {                                                                         \
        LIST(SKYREACH_LIBRARY_SLOT)                                                            \
    };                                                                                         \
    static const ::platform::LibraryTable<Functions>& open() {                                 \
        static const ::platform::LibraryTable<Functions> table =                               \
            ::platform::BindLibrary<Functions>(                                                \
                soname, [](::platform::LibraryBinder& binder, Functions& functions) {          \
                    LIST(SKYREACH_LIBRARY_BIND)                                                \
                });                                                                            \
        return table;                                                                          \
    }

} // namespace platform
