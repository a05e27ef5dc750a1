#pragma once
// Names the cases of a parameterised test after a text field of their own, so that a failing
// case reads "Table/ZeroLengthSegment" and prints itself by that name instead of as raw
// bytes. The case type needs a `name` or a `what` text; letters and digits are kept, every
// other run of characters starts a new word, and the case's index follows, so that two cases
// never share a name.
//
//   INSTANTIATE_TEST_SUITE_P(Table, MyTest, ::testing::ValuesIn(kCases),
//   skyreach_test::CaseName{});

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace skyreach_test {

template <class T> std::string_view CaseText(const T& c) {
    if constexpr (requires { c.name; }) {
        return c.name;
    } else {
        return c.what;
    }
}

// "number beyond a float's range" -> "NumberBeyondAFloatSRange"
inline std::string Identifier(std::string_view text) {
    std::string out;
    bool upper = true;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) == 0) {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
        upper = false;
    }
    return out.empty() ? std::string("Case") : out;
}

struct CaseName {
    template <class T> std::string operator()(const ::testing::TestParamInfo<T>& param) const {
        return Identifier(CaseText(param.param)) + "_" + std::to_string(param.index);
    }
};

// One field of a case as a failure message shows it: vectors as "(x, y, z)", enumerations by
// their number, code points as U+XXXX, everything else as GoogleTest prints it.
template <class T> std::string Shown(const T& v) {
    if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(v));
    } else if constexpr (std::is_same_v<T, char32_t>) {
        char text[16];
        std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(v));
        return text;
    } else if constexpr (requires {
                             T::length();
                             v[0];
                         }) {
        std::string out = "(";
        for (glm::length_t i = 0; i < T::length(); ++i) {
            out += (i > 0 ? ", " : "") + ::testing::PrintToString(v[i]);
        }
        return out + ")";
    } else {
        return ::testing::PrintToString(v);
    }
}

} // namespace skyreach_test
