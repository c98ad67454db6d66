#pragma once

// Symbols of the host layer are hidden unless marked: only what a host
// application or the library links against is exported.
#if defined(_WIN32)
#define TARSEL_EXPORT __declspec(dllexport)
#else
#define TARSEL_EXPORT __attribute__((visibility("default")))
#endif
