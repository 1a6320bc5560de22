#pragma once
// Where the gold star burst goes: how far its stars fly, and a place for it that keeps them off what a
// child should see whole (a face, the photo it celebrates).
#include "engine/core/Geometry.h"

namespace engine {
class Emitter;
}

// The furthest a star gets from the burst's place, in its parent's points: its spread at birth, its
// flight at its fastest for its longest life and half its largest size, at the burst's scale.
float burstReach(const engine::Emitter& burst);

// Whether a burst at `at` puts stars (within `reach`) nearer than a few points to `box`.
bool burstTouches(engine::Vec2 at, float reach, engine::Rect box);

// Where a burst wanted at `want` goes so that no star (within `reach`) comes nearer than a few points to
// `keepClear` (a box in the same points). `want` itself when it is already clear; else it moves straight
// out of the box's way by the least that clears it: up or down when `want` lies above or below the box,
// sideways when it lies beside or inside it (to the nearer side; the right one when both are about as
// near). A place where much of the burst would be off the screen (0..screen: less than half its reach
// from an edge) gives way to the next nearest; with none, `want`.
engine::Vec2 burstClearOf(engine::Vec2 want, engine::Rect keepClear, float reach, engine::Size screen);

// Puts `burst` at the place burstClearOf gives for `want`, with the burst's own reach.
void placeBurstClearOf(engine::Emitter& burst, engine::Vec2 want, engine::Rect keepClear, engine::Size screen);
