#pragma once
// The coroutine support library under one name: <coroutine> where the standard library has
// it, <experimental/coroutine> on the libc++ of the web build's toolchain, whose compiler
// looks the same types up there. Code names them as platform::co::coroutine_handle etc.

#if __has_include(<coroutine>)
#include <coroutine>
namespace platform::co {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
} // namespace platform::co
#else
#include <experimental/coroutine>
namespace platform::co {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace platform::co
#endif
