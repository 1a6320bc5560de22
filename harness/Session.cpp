/*
 * Turns script commands into touches, frames and trace output for a running game. run() picks the
 * handler; the touch handlers first resolve their targets to world points, then send the touches
 * to the stage or the window, then step frames so that the game can react. Frames go through
 * oneFrame(), which advances the shared frame loop and, in a window, records how long drawn frames
 * took. A Result other than Go cuts a handler short and reaches the caller of run().
 */
#include "harness/Session.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Png.h"

namespace harness {
namespace {

using engine::Node;
using engine::TouchPhase;

// Visits nodes in the order they are drawn: children with a negative z before their parent.
template <class Fn>
void inDrawOrder(Node* node, Fn&& fn) {
    const auto& kids = node->children();
    size_t i = 0;
    // The two loops rely on children being sorted by ascending z. With z values -2, -1, 0 and 3,
    // two children are visited, then the node itself, then the other two.
    for (; i < kids.size() && kids[i]->zOrder() < 0; ++i) inDrawOrder(kids[i].get(), fn);
    fn(node);
    for (; i < kids.size(); ++i) inDrawOrder(kids[i].get(), fn);
}

Session::Result scriptError(const Command& cmd, const std::string& what) {
    return {Session::Outcome::ScriptError, "line " + std::to_string(cmd.line) + ": " + what};
}

// Any op other than Down and Move becomes Ended, so callers should pass touch ops only.
TouchPhase phaseOf(Op op) {
    return op == Op::Down ? TouchPhase::Began : op == Op::Move ? TouchPhase::Moved : TouchPhase::Ended;
}

}  // namespace

namespace {

shell::FrameLoop::Drawing drawingFor(const engine::Host& host, bool drawEveryFrame) {
    using Drawing = shell::FrameLoop::Drawing;
    // A window draws on change whatever drawEveryFrame says; the flag counts only in the other
    // modes.
    if (host.mode() == engine::Host::Mode::Window) return Drawing::WhenChanged;
    return drawEveryFrame ? Drawing::EveryFrame : Drawing::Never;
}

}  // namespace

// Members are initialised in the order the class declares them, so loop_ must stay declared before
// events_, which is built from it. The engine, host and trace are held by reference and must
// outlive the session.
Session::Session(engine::Engine& eng, engine::Host& host, Trace& trace, bool drawEveryFrame)
    : eng_(eng), host_(host), trace_(trace), loop_(eng, host, drawingFor(host, drawEveryFrame)),
      events_(loop_.windowEvents()) {}

void Session::oneFrame() {
    const bool window = host_.mode() == engine::Host::Mode::Window;
    const auto started = touchedAt_.value_or(std::chrono::steady_clock::now());
    // Kept only to compare addresses after the frame; it must not be dereferenced then, as the
    // frame may have replaced the scene.
    engine::Scene* before = eng_.stage.runningScene();
    bool drawn = false;
    if (window) {
        drawn = loop_.windowFrame(events_);
    } else {
        loop_.frame();
        loop_.showStorageNotice();
    }
    // The flag is sticky: if the scene switches in a frame that draws nothing, the next drawn
    // frame still gets the new scene's class in its record.
    switchedSinceDrawn_ = switchedSinceDrawn_ || eng_.stage.runningScene() != before;
    if (drawn && recordFrameTimes_) {
        const float ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
        const shell::FrameLoop::Split split = loop_.lastSplit();
        frameTimes_.push_back({ms, switchedSinceDrawn_ ? runningSceneClass() : std::string(),
                               std::chrono::duration<double>(started.time_since_epoch()).count(), float(split.tickMs),
                               float(split.drawMs)});
        switchedSinceDrawn_ = false;
    }
    // Cleared even when nothing was drawn, so a touch's start time cannot stretch into a later
    // frame's measurement.
    touchedAt_.reset();
    // Pacing comes after the measurement, so the time it takes is not counted in ms.
    if (window) loop_.pace();
}

// The end is checked before each frame, so none runs after the game has ended, and once more at
// the close to catch an end in the last frame. With n of 0 or less nothing runs and only the state
// is reported.
Session::Result Session::frames(int n) {
    for (int i = 0; i < n; ++i) {
        if (gameEnded()) return {Outcome::Ended, {}};
        oneFrame();
    }
    return {gameEnded() ? Outcome::Ended : Outcome::Go, {}};
}

void Session::touch(TouchPhase phase, engine::Vec2 world, int id) {
    // Noted before the touch is delivered, so that the game's work on it counts in the frame time.
    noteTouch();
    const engine::Vec2 view = eng_.stage.worldToView(world);
    // In a window the first finger is the mouse: it goes through the window's own mapping (bars
    // included), as a pointer at that place would.
    if (host_.mode() == engine::Host::Mode::Window && id == 0) host_.windowTouch(phase, host_.viewToWindow(view), events_);
    else eng_.stage.dispatchTouches(phase, {{id, view}});
}

void Session::noteTouch() {
    if (recordFrameTimes_ && host_.mode() == engine::Host::Mode::Window && !touchedAt_)
        touchedAt_ = std::chrono::steady_clock::now();
}

// All points go out in one dispatch, straight to the stage. Unlike touch(), finger 0 does not pass
// through the window's mapping here.
void Session::touches(TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& world) {
    noteTouch();
    std::vector<std::pair<int, engine::Vec2>> view;
    view.reserve(world.size());
    for (const auto& [id, p] : world) view.emplace_back(id, eng_.stage.worldToView(p));
    eng_.stage.dispatchTouches(phase, view);
}

Session::Result Session::loseContext() {
    std::string error;
    if (!loop_.restoreContext(error)) return {Outcome::Failure, error};
    return {};
}

bool Session::flushStorage() { return eng_.settings.flush(); }

const engine::Node* findNode(const engine::Stage& stage, const std::string& picture, int nth) {
    engine::Scene* scene = stage.runningScene();
    // An nth of 0 would index one past the end below, so values under 1 are turned away first.
    if (!scene || nth < 1) return nullptr;
    std::vector<const Node*> showing;  // bottom to top
    inDrawOrder(scene, [&](Node* n) {
        if (n->picturePath() == picture && n->isEffectivelyVisible()) showing.push_back(n);
    });
    if (showing.size() < size_t(nth)) return nullptr;
    // The topmost node is last in the list: with three showing, nth 1 picks index 2 and nth 3
    // picks index 0, while nth 4 has already returned null.
    return showing[showing.size() - size_t(nth)];
}

const engine::Node* Session::findNode(const std::string& picture, int nth) const { return harness::findNode(eng_.stage, picture, nth); }

std::optional<engine::Vec2> Session::findPicture(const std::string& picture, int nth) const {
    const Node* node = findNode(picture, nth);
    if (!node) return std::nullopt;
    return node->worldBoundingBox().center();
}

// A picture takes precedence over the point and is looked up at the moment of the call, so a
// moving node gives its present place.
std::optional<engine::Vec2> Session::resolve(const Target& t) const {
    if (t.picture) return findPicture(*t.picture, t.nth);
    return t.point;
}

std::string Session::runningSceneClass() const {
    engine::Scene* scene = eng_.stage.runningScene();
    return scene ? scene->layerClassName() : std::string();
}

void Session::dump() {
    engine::Scene* scene = eng_.stage.runningScene();
    if (!scene) return;
    int next = 0;
    // Parents come before their children; `parent` is the index of the parent's line.
    auto visit = [&](auto&& self, Node* n, std::optional<int> parent) -> void {
        // The counter is shared by the whole walk: a root gets 0, its first child 1, that child's
        // own child 2, and the root's second child 3 with parent 0.
        const int index = next++;
        const auto box = n->worldBoundingBox();
        const std::string picture = n->picturePath();
        JsonObject o;
        o.str("class", n->className())
            .optStr("picture", picture.empty() ? std::nullopt : std::optional<std::string>(picture))
            .integer("tag", n->tag())
            .integer("z", n->zOrder())
            .boolean("visible", n->isEffectivelyVisible())
            .integer("opacity", n->opacity())
            .numbers("pos", {n->position().x, n->position().y})
            .numbers("scale", {n->scaleX(), n->scaleY()})
            .num("rot", n->rotation())
            .numbers("box", {box.x, box.y, box.w, box.h});
        if (parent) o.integer("parent", *parent);
        else o.null("parent");
        o.integer("index", index);
        trace_.write(eng_.time, "node", o);
        // Children follow in stored order after their parent, even those with a negative z, so
        // this is not the drawing order of inDrawOrder.
        for (const auto& child : n->children()) self(self, child.get(), index);
    };
    visit(visit, scene, std::nullopt);
}

bool Session::screenshot(const std::string& path, std::string& error) {
    // The picture replaces what is at path by a rename: only a regular file (or nothing) may be there,
    // never a device, a FIFO, a link or a directory.
    struct stat st {};
    // lstat examines a link itself, where stat would follow it to its target. If lstat fails, as
    // for a path that does not exist yet, the check passes and writing decides.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "will not write a screenshot over " + path + ": not a regular file";
        return false;
    }
    engine::Image img = host_.capture(eng_.stage);
    if (img.width <= 0 || img.height <= 0) {
        error = "nothing to capture";
        return false;
    }
    if (!engine::writePNG(path, img)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

Session::Result Session::touchCommand(const Command& cmd) {
    auto at = resolve(cmd.from);
    if (!at) return scriptError(cmd, "no visible node shows " + cmd.from.describe());
    switch (cmd.op) {
    case Op::Down: touch(TouchPhase::Began, *at, cmd.finger); break;
    case Op::Move: touch(TouchPhase::Moved, *at, cmd.finger); break;
    case Op::Up: touch(TouchPhase::Ended, *at, cmd.finger); break;
    case Op::Tap: {
        // Both halves of a tap use the point found at the start, so the finger lifts where it went
        // down even if the node moves in between. A tap takes two frames and uses finger 0.
        touch(TouchPhase::Began, *at);
        if (auto r = frames(1); r.outcome != Outcome::Go) return r;
        touch(TouchPhase::Ended, *at);
        break;
    }
    default: break;
    }
    return frames(1);
}

Session::Result Session::touchSet(const Command& cmd) {
    // Every target is looked up before any touch reaches the game.
    std::vector<std::pair<TouchPhase, std::pair<int, engine::Vec2>>> resolved;
    for (const TouchPart& part : cmd.parts) {
        auto at = resolve(part.at);
        if (!at) return scriptError(cmd, "no visible node shows " + part.at.describe());
        resolved.push_back({phaseOf(part.op), {part.finger, *at}});
    }
    // The game takes a touch set per phase: the fingers of each phase go together, the phases in the
    // order they first appear on the line.
    std::vector<TouchPhase> order;
    for (const auto& r : resolved)
        if (std::find(order.begin(), order.end(), r.first) == order.end()) order.push_back(r.first);
    // For Down by finger 0, Move by finger 1 and Down by finger 2, fingers 0 and 2 go out together
    // as Began, then finger 1 as Moved, with no frame in between.
    for (TouchPhase phase : order) {
        std::vector<std::pair<int, engine::Vec2>> set;
        for (const auto& [p, touch] : resolved)
            if (p == phase) set.push_back(touch);
        touches(phase, set);
    }
    return frames(1);
}

Session::Result Session::drag(const Command& cmd) {
    auto from = resolve(cmd.from);
    if (!from) return scriptError(cmd, "no visible node shows " + cmd.from.describe());
    // The end point is looked up now, before the drag moves anything.
    auto to = resolve(cmd.to);
    if (!to) return scriptError(cmd, "no visible node shows " + cmd.to.describe());
    const int totalFrames = framesFor(cmd.seconds);
    touch(TouchPhase::Began, *from);
    if (auto r = frames(1); r.outcome != Outcome::Go) return r;
    int framesDone = 0;
    for (int i = 1; i <= cmd.count; ++i) {
        // With a count of 4 the moves land at 0.25, 0.5, 0.75 and 1 of the way, so the last one
        // reaches the end point before the finger lifts.
        const float f = float(i) / float(cmd.count);
        touch(TouchPhase::Moved, *from + (*to - *from) * f);
        // Spread the drag's frames evenly over its moves, at least one after each move.
        const int due = std::max(i, int(double(totalFrames) * i / cmd.count));
        // Running only the difference keeps rounding from adding up: 30 frames over 4 moves are
        // due at 7, 15, 22 and 30. With 2 frames over 4 moves they are due at 1, 2, 3 and 4, so
        // the drag outlasts its time.
        if (auto r = frames(due - framesDone); r.outcome != Outcome::Go) return r;
        framesDone = due;
    }
    touch(TouchPhase::Ended, *to);
    return frames(1);
}

Session::Result Session::run(const Command& cmd) {
    switch (cmd.op) {
    case Op::Wait: return frames(framesFor(cmd.seconds));
    case Op::Frames: return frames(cmd.count);
    case Op::Down: case Op::Move: case Op::Up: case Op::Tap: return touchCommand(cmd);
    case Op::Drag: return drag(cmd);
    case Op::TouchSet: return touchSet(cmd);
    case Op::Back:
        back();
        return frames(1);
    case Op::Pause:
        pause();
        return {};
    case Op::Resume:
        resume();
        return {};
    case Op::LoseContext: return loseContext();
    // Ends the run through the Result alone; the frame loop is not marked as ended, so gameEnded()
    // keeps its value.
    case Op::Quit: return {Outcome::Ended, {}};
    case Op::Screenshot: {
        std::string error;
        if (!screenshot(cmd.text, error)) return {Outcome::Failure, "line " + std::to_string(cmd.line) + ": " + error};
        return {};
    }
    // Like a screenshot or a scene check, a dump runs no frame, so it shows the state the previous
    // command left.
    case Op::Dump:
        dump();
        return {};
    case Op::ExpectScene: {
        const std::string running = runningSceneClass();
        if (running != cmd.text)
            return scriptError(cmd, "expected scene " + cmd.text + ", running " + (running.empty() ? "none" : running));
        return {};
    }
    }
    return {};
}

}  // namespace harness
