#pragma once
// The design resolution every screen is laid out in: points, origin bottom-left, y up.
#include "engine/core/Geometry.h"

inline constexpr engine::Size kDesignSize{960, 1280};
