// The coroutine types the routines use. A standard library that has only the pre-standard
// coroutine header (the browser build's libc++) supplies the same types from there.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace duckrail::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace duckrail::coro
#else
#include <experimental/coroutine>
namespace duckrail::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace duckrail::coro
#endif
