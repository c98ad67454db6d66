#pragma once

// The few CoreFoundation types and operations that the language fallback
// uses, for platforms that have no CoreFoundation. Same names, same
// contracts: the fallback's code compiles unchanged against either.

#include <cstdint>

extern "C" {

typedef const void* CFTypeRef;
typedef long CFIndex;
typedef unsigned char Boolean;
typedef std::uint32_t CFStringEncoding;

typedef const struct PlatformArray* CFArrayRef;
typedef const struct PlatformString* CFStringRef;

enum : CFStringEncoding { kCFStringEncodingASCII = 0x0600 };
enum : CFIndex { kCFNotFound = -1 };

// The user's preferred interface languages, most preferred first, each a
// string holding a language tag. The caller owns the array.
CFArrayRef CFLocaleCopyPreferredLanguages(void);

CFIndex CFArrayGetCount(CFArrayRef array);
// The entry belongs to the array: the caller does not release it.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);

CFIndex CFStringGetLength(CFStringRef string);
// The content as zero-terminated bytes in `encoding`, or null when the
// string cannot offer it without a conversion.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);
// The most bytes that `length` characters take in `encoding`, the
// terminating zero not counted; kCFNotFound when that is not known.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Copies the string into `buffer` as zero-terminated bytes in `encoding`;
// false when it does not fit or cannot be expressed in that encoding.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

void CFRelease(CFTypeRef object);

} // extern "C"
