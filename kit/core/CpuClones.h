#pragma once

// KV_CPU_CLONES("avx2", "default") compiles a hot loop once per instruction set and lets the loader pick one.
// The loader's picker runs before ThreadSanitizer's runtime is up, and an instrumented picker crashes at start, so
// that build keeps the one plain version.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_THREAD_SANITIZER 1  // clang says it this way, GCC with __SANITIZE_THREAD__
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(KV_THREAD_SANITIZER)
#define KV_CPU_CLONES(...)
#else
#define KV_CPU_CLONES(...) [[gnu::target_clones(__VA_ARGS__)]]
#endif
