// Binding a library's functions into a table: found in the library opened by its versioned
// name where this build opens libraries on use, the linked ones otherwise; and the reason,
// when a library or a function is not there.

#include "platform/library/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::LibraryBinder;
using Cosine = double (*)(double);

#if SKYREACH_LIBRARIES_ON_USE

TEST(LibraryBinder, BindsTheFunctionsOfTheLibraryItOpens) {
    LibraryBinder binder("libm.so.6");
    Cosine cosine = nullptr;
    binder.Bind(cosine, "cos", SKYREACH_LINKED(cos));
    EXPECT_EQ(binder.Error(), "");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(LibraryBinder, SaysWhyWhenTheLibraryOrAFunctionIsMissing) {
    struct Case {
        const char* library;
        const char* function;
        const char* named; // what the reason must name
    };
    const Case cases[] = {
        {"libskyreach-none.so.1", "cos", "libskyreach-none.so.1"},
        {"libm.so.6", "skyreach_no_such_function", "skyreach_no_such_function"},
    };
    for (const Case& c : cases) {
        LibraryBinder binder(c.library);
        Cosine missing = nullptr;
        binder.Bind(missing, c.function, SKYREACH_LINKED(cos));
        EXPECT_EQ(missing, nullptr) << c.library;
        EXPECT_NE(binder.Error().find(c.named), std::string::npos) << binder.Error();
        // The first reason stays, and nothing more is bound once one is missing.
        const std::string first = binder.Error();
        Cosine later = nullptr;
        binder.Bind(later, "cos", SKYREACH_LINKED(cos));
        EXPECT_EQ(later, nullptr) << c.library;
        EXPECT_EQ(binder.Error(), first);
    }
}

#else

TEST(LibraryBinder, BindsTheLinkedFunctionsInABuildThatLinksThem) {
    LibraryBinder binder("libskyreach-none.so.1");
    Cosine cosine = nullptr;
    binder.Bind(cosine, "cos", SKYREACH_LINKED(cos));
    EXPECT_EQ(binder.Error(), "");
    EXPECT_EQ(cosine, static_cast<Cosine>(&::cos));
}

#endif

} // namespace
