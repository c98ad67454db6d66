#pragma once

// The library's symbols are hidden unless marked: only its interface is
// exported.
#if defined(_WIN32)
#if defined(CharsetRecode_EXPORTS)
#define CHARSETRECODE_EXPORT __declspec(dllexport)
#else
#define CHARSETRECODE_EXPORT __declspec(dllimport)
#endif
#else
#define CHARSETRECODE_EXPORT __attribute__((visibility("default")))
#endif
