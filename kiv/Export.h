#pragma once
// Marks a plug-in library's entry points as exported; everything else stays hidden.
#if defined(_WIN32)
#define KIV_EXPORT __declspec(dllexport)
#else
#define KIV_EXPORT __attribute__((visibility("default")))
#endif
