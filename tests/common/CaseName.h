#pragma once
// Names the cases of a parameterised test after a text field of their own, so that a failing
// case reads "Table/ZeroLengthSegment" and prints itself by that name instead of as raw
// bytes. The case type needs a `name` or a `what` text; letters and digits are kept, every
// other run of characters starts a new word, and the case's index follows, so that two cases
// never share a name.
//
//   INSTANTIATE_TEST_SUITE_P(Table, MyTest, ::testing::ValuesIn(kCases),
//   skyreach_test::CaseName{});

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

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

} // namespace skyreach_test
