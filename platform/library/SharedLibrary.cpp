#include "platform/library/SharedLibrary.h"

#if SKYREACH_LIBRARIES_ON_USE
#include <dlfcn.h>
#endif

namespace platform {

#if SKYREACH_LIBRARIES_ON_USE

LibraryBinder::LibraryBinder(const char* soname) {
    // Local binding: the library's symbols do not join the program's, so nothing linked
    // later can bind to them by accident; lazy binding: only the functions called are bound.
    handle_ = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror(); // names the library and the reason
        error_ = why != nullptr ? why : std::string(soname) + " cannot be opened";
    }
}

void* LibraryBinder::Find(const char* name) {
    if (handle_ == nullptr || !error_.empty()) {
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        const char* why = dlerror(); // names the library and the function
        error_ = why != nullptr ? why : std::string("no function ") + name;
    }
    return address;
}

#else

LibraryBinder::LibraryBinder(const char*) {}

void* LibraryBinder::Find(const char*) {
    return nullptr;
}

#endif

} // namespace platform
