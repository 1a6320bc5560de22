#pragma once
// The tools of a drag-to-target level, one row per tool: its picture, its home, the node it is dragged
// onto, and what the level does when it is taken, when it arrives and when it is let go before that.
// The level forwards its touches; one tool is held at a time and follows the finger. A new touch takes
// the tool under it: a second finger on another tool takes that one, and the first one is let go.
// The common cases are a row's own small state (how its hold ends, its picture's tag, where it may go,
// back home when let go out of sight) rather than call-backs.
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/scene/Sprite.h"

class DragTools {
public:
    // A box the held picture is kept in: each coordinate raised to `low`, then lowered to `high`.
    struct Bounds {
        engine::Vec2 low, high;
        engine::Vec2 clamp(engine::Vec2 p) const;
    };

    struct Row {
        engine::Sprite* picture = nullptr;
        engine::Vec2 home{};
        const engine::Node* target = nullptr;  // the tool arrives when its box meets the target's box
        std::function<bool()> ready{};         // whether it may be taken now (empty: always)
        std::function<void()> onTake{};
        std::function<void()> onArrival{};     // the hold has ended already
        std::function<void(const Row&)> onRelease{};  // let go before arriving (empty: stays where it is)
        // Where the held picture goes for the finger at p (empty: at p, inside `within` if set). No
        // place: it stays where it is and nothing else happens on that move.
        std::function<std::optional<engine::Vec2>(engine::Vec2)> follow{};
        std::function<void()> onMove{};   // it has followed the finger
        std::function<bool()> arrived{};  // whether it has arrived (empty: its box meets the target's)
        const engine::Node* grip = nullptr;  // what a touch must land on to take it (empty: the picture)
        bool retake = false;  // a touch on it while it is held takes it once more (onTake again)
        // While it is held, a touch on another tool takes nothing (else that one is taken and this one
        // let go, as its onRelease says).
        bool keepsHold = false;

        // --- the row's own state, for what most levels do ---
        // Lifting the finger does not end the hold: the tool stays where it was left and follows the
        // next drag, wherever that starts, until it arrives or another tool is taken (it then stays
        // where it is, without onRelease). Lifting the finger still runs onRelease.
        bool staysHeld = false;
        // Its picture's tag shows the hold (app/ThingTags.h): thing::kHeld from the take (before
        // onTake), thing::kDone once it arrives or the finger lets it go (before onArrival, onRelease).
        bool tagsHold = false;
        // Where the held picture may go (when there is no `follow`).
        std::optional<Bounds> within{};
        // Let go where it cannot be seen (see covered()), it glides home in this many seconds before
        // onRelease runs (0: it stays).
        double homeWhenCovered = 0;
    };

    // A tool that follows any moving finger without being taken, while `when` holds for the finger's
    // point; `onFollow` runs each time, before it is moved (empty: nothing).
    struct Follower {
        std::function<bool(engine::Vec2)> when{};
        std::function<void()> onFollow{};
    };

    // Which of the ready tools under a new touch are taken: the first row's, or each one in row order,
    // so that the last is held (things lying over each other are each picked up, and put down for the
    // next, in turn).
    enum class Overlap { takeFirst, takeEachKeepLast };
    explicit DragTools(Overlap overlap = Overlap::takeFirst) : overlap_(overlap) {}

    void add(Row row) { add(std::move(row), {}); }
    void add(Row row, Follower follower) {
        rows_.push_back(std::move(row));
        followers_.push_back(std::move(follower));
    }

    // Takes a ready tool whose grip is under p (in the pictures' parent space, see Overlap); null when
    // none. A tool held already is let go first (its onRelease), unless it keeps its hold; a touch on the
    // held tool itself takes it again only with `retake`.
    const Row* take(engine::Vec2 p);
    // The held tool, then each follower whose `when` holds at p, follows p and arrives when it meets
    // its target. A held tool that finds no place ends the move there. False when none moved.
    bool move(engine::Vec2 p);
    // The finger lets go: the held tool's onRelease (see staysHeld, homeWhenCovered).
    void release();
    // The held tool is put down where it is, without onRelease: the level has closed what it was
    // dragged in, and the next drag moves nothing until a tool is taken again.
    void putDown() { held_ = kNone; }
    const Row* held() const { return held_ < rows_.size() ? &rows_[held_] : nullptr; }
    bool holding() const { return held() != nullptr; }
    const std::vector<Row>& rows() const { return rows_; }

    // A picture whose centre lies under a visible picture drawn above it (a button, a machine, another
    // thing) cannot be seen, and a touch there reaches the one on top.
    static bool covered(const engine::Node* picture);
    // The picture glides back to its home in `seconds`.
    static void sendHome(const Row& row, double seconds);

private:
    static bool takable(const Row& row, engine::Vec2 p);
    // Row i is touched: taken (again), or null when it is not.
    const Row* takeRow(std::size_t i);
    static void begin(Row& row);

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    enum class Step { stayed, moved, arrived };
    // Tool i follows the finger at p.
    Step step(std::size_t i, engine::Vec2 p);
    void arrive(std::size_t i);

    Overlap overlap_;
    std::vector<Row> rows_;
    std::vector<Follower> followers_;  // one per row
    std::size_t held_ = kNone;
};
