#pragma once
// The Java native interface types, for the library's entry points.
#include <jni.h>
