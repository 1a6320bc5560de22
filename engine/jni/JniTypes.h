#pragma once
// The Java native interface types, for the library's entry points.
// Built without a JDK (PEBBLE_HAS_JNI is 0) there are none, and the entry points are left out.
#if PEBBLE_HAS_JNI
#include <jni.h>
#endif
