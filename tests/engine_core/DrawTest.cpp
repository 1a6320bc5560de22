// Draw order, visibility, opacity hand-down and clipping, read back from a small software surface.
#include <SDL.h>

#include "CoreFixture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace coretest {
namespace {

using namespace engine;

constexpr int kW = 96, kH = 128;  // a tenth of the design size

class DrawTest : public CoreTest {
protected:
    // The renderer draws into the surface's memory, so the surface is created first and freed
    // last.
    DrawTest() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
        scene = runScene();
    }
    ~DrawTest() override {
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    // Draws the running scene and returns the red, green and blue of the pixel under a world point.
    Color3 drawAndSample(Vec2 world) {
        // The whole stage is drawn afresh for each sample, so a test can change the tree between
        // two samples.
        Renderer r(sdl_);
        r.setViewport(eng.stage.winSize(), kW, kH);
        eng.stage.draw(r);
        const Image img = r.readPixels();
        // World y grows upwards while pixel rows count from the top, hence the flip. The point
        // (480, 640) lands on pixel (48, 64). A point needs x below 960 and y above 0: x = 960
        // would give column 96 and y = 0 row 128, both one past the end.
        const int px = int(world.x * kW / 960), py = int((1280 - world.y) * kH / 1280);
        const uint8_t* p = &img.rgba[(std::size_t(py) * kW + std::size_t(px)) * 4];
        return {p[0], p[1], p[2]};
    }
    // The position is the middle of the box: one of 400 x 400 at (480, 640) covers x from 280 to
    // 680.
    Sprite* box(Color3 c, Vec2 pos, Size size = {400, 400}) {
        auto* s = Sprite::createRect(eng, size);
        s->setColor(c);
        s->setPosition(pos.x, pos.y);
        return s;
    }
    Scene* scene = nullptr;

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
};

constexpr Color3 kRed{255, 0, 0}, kGreen{0, 255, 0}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

TEST_F(DrawTest, ChildrenBelowZeroDrawBehindTheirParent) {
    struct Case { int childZ; Color3 seen; };
    for (const auto c : {Case{-1, kRed}, Case{0, kGreen}, Case{3, kGreen}}) {
        scene->removeAllChildren();
        auto* parent = box(kRed, {480, 640});
        // The child sits in the middle of its equally large parent and covers it, so the sampled
        // colour depends on draw order alone. A z of 0 already counts as in front.
        parent->addChild(box(kGreen, {200, 200}), c.childZ);
        scene->addChild(parent);
        EXPECT_EQ(drawAndSample({480, 640}), c.seen) << "child z " << c.childZ;
    }
}

TEST_F(DrawTest, HiddenAncestorHidesTheSubtree) {
    auto* parent = Node::create(eng);
    parent->addChild(box(kWhite, {480, 640}));
    scene->addChild(parent);
    EXPECT_EQ(drawAndSample({480, 640}), kWhite);
    parent->setVisible(false);
    EXPECT_EQ(drawAndSample({480, 640}), kBlack);
}

// Over black, a white child shows its drawn opacity as its grey level.
TEST_F(DrawTest, OpacityReachesChildrenOnlyWhereTheParentCascadesIt) {
    struct Case { bool cascade; int parentOpacity, childOpacity, grey; };
    // With cascading, the drawn opacity is parent times child over 255: 128 * 255 / 255 = 128, and
    // 255 * 254 / 255 = 254. Without it the parent's 128 has no effect and the child stays at 255.
    const Case cases[] = {{false, 128, 255, 255}, {true, 128, 255, 128}, {true, 255, 254, 254}, {true, 0, 255, 0}};
    for (const auto& c : cases) {
        // A white box left from the case before would shine through a translucent one and falsify
        // the grey.
        scene->removeAllChildren();
        auto* parent = Node::create(eng);
        parent->setOpacity(c.parentOpacity);
        parent->setCascadeOpacity(c.cascade);
        auto* child = box(kWhite, {480, 640});
        child->setOpacity(c.childOpacity);
        parent->addChild(child);
        scene->addChild(parent);
        const Color3 seen = drawAndSample({480, 640});
        EXPECT_NEAR(seen.r, c.grey, 1) << "cascade " << c.cascade << " parent " << c.parentOpacity;
    }
}

TEST_F(DrawTest, ClipNodeCutsItsChildrenToTheClipRect) {
    // The clip covers the left half, x from 0 to 480. The child fills the whole screen, so black
    // at x = 700 can only come from the clipping.
    auto* clip = ClipNode::create(eng, {0, 0, 480, 1280});
    clip->addChild(box(kWhite, {480, 640}, {960, 1280}));
    scene->addChild(clip);
    EXPECT_EQ(drawAndSample({200, 640}), kWhite);
    EXPECT_EQ(drawAndSample({700, 640}), kBlack);
    // The clip ends with the clip node: a later sibling draws everywhere.
    scene->addChild(box(kGreen, {800, 640}, {200, 200}));
    EXPECT_EQ(drawAndSample({800, 640}), kGreen);
}

}  // namespace
}  // namespace coretest
