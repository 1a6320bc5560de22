#pragma once
// Random play: touch phases (more often on things that take touches), sets of two fingers at once,
// back keys, trips to the background and now and then a lost graphics context, each followed by at
// least one frame. Reproducible from its seed.
#include <cstdint>

#include "engine/core/Random.h"
#include "harness/Session.h"

namespace harness {

class Monkey {
public:
    Monkey(Session& session, uint64_t seed) : session_(session), random_(seed) {}
    // Runs `events` events. When the game ends on the way, it is opened again and play goes on.
    Session::Result run(long events);

private:
    void step();
    engine::Vec2 aim();
    void reopen();

    Session& session_;
    engine::Random random_;  // its own source: the game's particles keep theirs
    bool touching_ = false;
    engine::Vec2 last_{};
};

}  // namespace harness
