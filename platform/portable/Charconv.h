#pragma once
// Shortest round-trip text of floating-point numbers, and their reading, on every standard
// library the game builds with. libstdc++ has std::to_chars/std::from_chars for float and
// double; the libc++ of the web build's toolchain has them for integers only. There the same
// results come from the C library: the fewest significant digits that read back to the very
// same value, laid out as std::to_chars lays them out (fixed or scientific, whichever is
// shorter, fixed on a tie), and a reading that accepts exactly what std::from_chars accepts
// in its general format (no leading space, no '+', no hexadecimal). Both forms are always
// compiled, so the desktop's tests hold the fallback to the standard's results.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

namespace platform {
namespace portable {

template <class T> T ReadC(const char* text, char** end) {
    if constexpr (std::is_same_v<T, float>) {
        return std::strtof(text, end);
    } else {
        return std::strtod(text, end);
    }
}

// std::to_chars(first, last, value) for a float or a double, through snprintf.
template <class T> std::to_chars_result ShortestToChars(char* first, char* last, T value) {
    static_assert(std::is_floating_point_v<T>);
    char out[64];
    size_t n = 0;
    auto put = [&](char c) { out[n++] = c; };
    if (std::signbit(value)) {
        put('-');
    }
    if (std::isnan(value)) {
        std::memcpy(out + n, "nan", 3);
        n += 3;
    } else if (std::isinf(value)) {
        std::memcpy(out + n, "inf", 3);
        n += 3;
    } else {
        const T magnitude = std::fabs(value);
        // The fewest digits that read back exactly; max_digits10 always does.
        char sci[48];
        constexpr int kMaxDigits = std::numeric_limits<T>::max_digits10;
        for (int digits = 1; digits <= kMaxDigits; ++digits) {
            std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(magnitude));
            if (ReadC<T>(sci, nullptr) == magnitude) {
                break;
            }
        }
        // sci reads d[.ddd]e(+|-)XX: the digits, then the decimal exponent.
        char mantissa[24];
        int count = 0;
        const char* p = sci;
        for (; *p != 'e'; ++p) {
            if (*p != '.') {
                mantissa[count++] = *p;
            }
        }
        const int exponent = std::atoi(p + 1);
        // Trailing zeros of the mantissa are not significant (only "0" itself keeps one).
        while (count > 1 && mantissa[count - 1] == '0') {
            --count;
        }
        char fixed[400];
        size_t f = 0;
        if (exponent >= 0) {
            for (int i = 0; i < count || i <= exponent; ++i) {
                if (i == exponent + 1) {
                    fixed[f++] = '.';
                }
                fixed[f++] = i < count ? mantissa[i] : '0';
            }
        } else {
            fixed[f++] = '0';
            fixed[f++] = '.';
            for (int i = 0; i < -exponent - 1; ++i) {
                fixed[f++] = '0';
            }
            for (int i = 0; i < count; ++i) {
                fixed[f++] = mantissa[i];
            }
        }
        char scientific[40];
        size_t s = 0;
        scientific[s++] = mantissa[0];
        if (count > 1) {
            scientific[s++] = '.';
            for (int i = 1; i < count; ++i) {
                scientific[s++] = mantissa[i];
            }
        }
        s += static_cast<size_t>(std::snprintf(scientific + s, sizeof scientific - s, "e%c%02d",
                                               exponent < 0 ? '-' : '+', std::abs(exponent)));
        // A whole number longer than its shortest digits is written with its exact value's
        // digits, not padded with zeros, as the standard's fixed form is.
        if (f <= s && exponent >= count) {
            f = static_cast<size_t>(
                std::snprintf(fixed, sizeof fixed, "%.0f", static_cast<double>(magnitude)));
        }
        const char* chosen = f <= s ? fixed : scientific;
        const size_t length = f <= s ? f : s;
        if (n + length > sizeof out) {
            return {last, std::errc::value_too_large};
        }
        std::memcpy(out + n, chosen, length);
        n += length;
    }
    if (static_cast<size_t>(last - first) < n) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, out, n);
    return {first + n, std::errc()};
}

// std::from_chars(first, last, value) (general format) for a float or a double, through
// strtof/strtod. The value is left alone unless the whole result is std::errc().
template <class T>
std::from_chars_result ReadFromChars(const char* first, const char* last, T& value) {
    static_assert(std::is_floating_point_v<T>);
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    // What strtod would take and from_chars does not: space, a sign after the minus, and
    // hexadecimal digits.
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' ||
                       *p == 'I' || *p == 'n' || *p == 'N')) {
        return {first, std::errc::invalid_argument};
    }
    const bool hex = p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    // A copy that ends in a nul, as the C functions need; a longer text is read in part.
    char text[128];
    const size_t given = static_cast<size_t>(last - first);
    const size_t length = given < sizeof text - 1 ? given : sizeof text - 1;
    std::memcpy(text, first, length);
    text[hex ? static_cast<size_t>(p - first) + 1 : length] = '\0';
    char* end = nullptr;
    const int savedErrno = errno;
    errno = 0;
    const T read = ReadC<T>(text, &end);
    const bool range = errno == ERANGE;
    errno = savedErrno;
    if (end == text) {
        return {first, std::errc::invalid_argument};
    }
    const char* stop = first + (end - text);
    if (range && (read == 0 || std::isinf(read))) {
        return {stop, std::errc::result_out_of_range};
    }
    value = read;
    return {stop, std::errc()};
}

} // namespace portable

#if defined(_LIBCPP_VERSION)
template <class T> std::to_chars_result FloatToChars(char* first, char* last, T value) {
    return portable::ShortestToChars(first, last, value);
}
template <class T>
std::from_chars_result FloatFromChars(const char* first, const char* last, T& value) {
    return portable::ReadFromChars(first, last, value);
}
#else
template <class T> std::to_chars_result FloatToChars(char* first, char* last, T value) {
    static_assert(std::is_floating_point_v<T>);
    return std::to_chars(first, last, value);
}
template <class T>
std::from_chars_result FloatFromChars(const char* first, const char* last, T& value) {
    static_assert(std::is_floating_point_v<T>);
    return std::from_chars(first, last, value);
}
#endif

} // namespace platform
