#pragma once
// The tags the levels give the things a child moves (tools, foods, toys, dishes), one set for every
// level. A thing not tagged yet keeps the node's default tag (-1): it waits for its turn.
namespace thing {

inline constexpr int kDone = 0;    // not held: at rest, or finished with (eaten, delivered, put back)
inline constexpr int kHeld = 1;    // follows the finger
inline constexpr int kWanted = 2;  // asked for now: a touch on it picks it up

}  // namespace thing
