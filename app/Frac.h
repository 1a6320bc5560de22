#pragma once

// A position as fractions of the window size; the level tables keep their places this way.
struct Frac {
    float x, y;
};
