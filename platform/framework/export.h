// FRAMEWORK_API marks what the framework library exports: its classes (with their run-time
// class records, vtables and type information, so that objects and exceptions cross from one
// library to another) and its throw helpers. Everything else stays hidden.
#pragma once

#if defined(_WIN32)
#if defined(geo_framework_EXPORTS)
#define FRAMEWORK_API __declspec(dllexport)
#else
#define FRAMEWORK_API __declspec(dllimport)
#endif
#else
#define FRAMEWORK_API __attribute__((visibility("default")))
#endif
