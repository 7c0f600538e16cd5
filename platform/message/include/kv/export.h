#pragma once
// Marks the interface of a shared library; everything else is hidden (-fvisibility=hidden).
#define KV_EXPORT __attribute__((visibility("default")))
#define KV_EXPORT_C extern "C" __attribute__((visibility("default")))
