/*
 * Pins down the arithmetic and bookkeeping of the node tree: boxes, conversions between world and
 * node space, inherited visibility, opacity limits and child order. Most tests build a few bare
 * nodes, set their transforms or flags and compare the result with values worked out by hand. No
 * frames are ticked and no scene is run, so the results come straight from the nodes' own state
 * and their parent links.
 */
#include <cmath>

#include "CoreFixture.h"
#include "engine/actions/Action.h"

namespace coretest {
namespace {

using engine::Node;
using engine::Rect;
using engine::Vec2;

// Rotation goes through floating-point sines and cosines, so the sides are compared within a
// thousandth of a point.
void expectRectNear(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
    EXPECT_NEAR(got.w, want.w, 1e-3);
    EXPECT_NEAR(got.h, want.h, 1e-3);
}

struct BoxCase {
    const char* name;
    Vec2 anchor;
    float sx, sy, rotation;
    Rect box;  // of a 100 x 50 node at (200, 300)
};

// At 45 degrees sine and cosine are equal, so the box is as high as it is wide: 70.71 + 35.36 =
// 106.07.
constexpr float kDiag45 = 106.06602f;  // 100 cos 45 + 50 sin 45
// The anchor is the point of the node that stays at (200, 300). With the top-right anchor and
// scales 0.5 and 2 the node is 50 x 100 and reaches left and down from there, to (150, 200). A
// clockwise quarter turn about the lower left corner points the 100-long side down, so y starts at
// 200. Mirroring must not make the width negative.
const BoxCase kBoxCases[] = {
    {"centred", {0.5f, 0.5f}, 1, 1, 0, {150, 275, 100, 50}},
    {"origin anchor scaled", {0, 0}, 2, 2, 0, {200, 300, 200, 100}},
    {"top-right anchor, uneven scale", {1, 1}, 0.5f, 2, 0, {150, 200, 50, 100}},
    {"quarter turn about centre", {0.5f, 0.5f}, 1, 1, 90, {175, 250, 50, 100}},
    {"quarter turn clockwise about corner", {0, 0}, 1, 1, 90, {200, 200, 50, 100}},
    {"mirrored", {0.5f, 0.5f}, -1, 1, 0, {150, 275, 100, 50}},
    {"eighth turn", {0.5f, 0.5f}, 1, 1, 45, {200 - kDiag45 / 2, 300 - kDiag45 / 2, kDiag45, kDiag45}},
};

TEST_F(CoreTest, BoundingBoxIncludesAnchorScaleAndRotation) {
    for (const auto& c : kBoxCases) {
        SCOPED_TRACE(c.name);
        auto* n = Node::create(eng);
        n->setContentSize({100, 50});
        n->setPosition(200, 300);
        n->setAnchorPoint(c.anchor);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rotation);
        expectRectNear(n->boundingBox(), c.box);
    }
}

TEST_F(CoreTest, ChildBoxIsInParentSpaceAndWorldBoxGoesThroughParents) {
    auto* parent = Node::create(eng);
    parent->setPosition(100, 100);
    parent->setScale(2);
    auto* child = Node::create(eng);
    child->setContentSize({20, 20});
    child->setPosition(10, 10);
    parent->addChild(child);
    expectRectNear(child->boundingBox(), {10, 10, 20, 20});
    // The parent doubles the child's offset and size: 100 + 2 * 10 = 120, and 2 * 20 = 40.
    expectRectNear(child->worldBoundingBox(), {120, 120, 40, 40});
}

TEST_F(CoreTest, WorldToNodeRoundTripsThroughRotatedScaledChain) {
    auto* a = Node::create(eng);
    a->setPosition(300, 200);
    a->setRotation(30);
    // Uneven scale above a rotated child skews the child's axes, so the way back has to invert the
    // combined transform; undoing one summed angle and one scale would miss the point.
    a->setScale(1.5f, 0.5f);
    auto* b = Node::create(eng);
    b->setContentSize({40, 40});
    b->setAnchorPoint({0.5f, 0.5f});
    b->setPosition(50, -20);
    b->setRotation(-75);
    a->addChild(b);
    const Vec2 local{7, 33};
    const Vec2 back = b->convertToNodeSpace(b->convertToWorldSpace(local));
    EXPECT_NEAR(back.x, local.x, 1e-3);
    EXPECT_NEAR(back.y, local.y, 1e-3);
}

// A scale of 0 anywhere on the chain squashes the plane: the conversion yields a point no box contains.
TEST_F(CoreTest, WorldToNodeThroughZeroScaleIsNowhere) {
    // zeroAt is the index in the chain: 0 for the grandparent, 2 for the node itself.
    struct Case { const char* name; int zeroAt; bool onX, onY; };
    const Case cases[] = {
        {"grandparent both axes", 0, true, true},
        {"parent x only", 1, true, false},
        {"node itself y only", 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* chain[3] = {Node::create(eng), Node::create(eng), Node::create(eng)};
        chain[0]->addChild(chain[1]);
        chain[1]->addChild(chain[2]);
        chain[2]->setContentSize({100, 100});
        Node* z = chain[c.zeroAt];
        z->setScale(c.onX ? 0.0f : 1.0f, c.onY ? 0.0f : 1.0f);
        // All three nodes have their origin at world (0, 0), so a careless conversion could easily
        // report a hit there.
        const Vec2 p = chain[2]->convertToNodeSpace({0, 0});
        // Dividing by the zero scale would give infinity or NaN. This is checked separately
        // because comparisons with NaN are false, so a NaN point could pass the checks below.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_FALSE((Rect{0, 0, 100, 100}.contains(p)));
        EXPECT_FALSE(chain[2]->boundingBox().contains(p));
    }
}

TEST_F(CoreTest, EffectiveVisibilityNeedsEveryAncestorVisible) {
    struct Case { bool grand, parent, self, effective; };
    const Case cases[] = {
        {true, true, true, true}, {false, true, true, false}, {true, false, true, false}, {true, true, false, false}};
    for (const auto& c : cases) {
        auto* g = Node::create(eng);
        auto* p = Node::create(eng);
        auto* s = Node::create(eng);
        g->addChild(p);
        p->addChild(s);
        g->setVisible(c.grand);
        p->setVisible(c.parent);
        s->setVisible(c.self);
        EXPECT_EQ(s->isEffectivelyVisible(), c.effective) << c.grand << c.parent << c.self;
    }
}

TEST_F(CoreTest, OpacityIsKeptExactlyAndClamped) {
    struct Case { int set, kept; };
    // 254 and 1 sit next to the limits, where a lossy conversion would show; 300 and -5 are pulled
    // back to 255 and 0.
    for (const auto c : {Case{254, 254}, Case{1, 1}, Case{300, 255}, Case{-5, 0}}) {
        auto* n = Node::create(eng);
        n->setOpacity(c.set);
        EXPECT_EQ(n->opacity(), c.kept) << c.set;
    }
}

TEST_F(CoreTest, ChildrenSortByZThenArrival) {
    auto* parent = Node::create(eng);
    Node* a = Node::create(eng);
    Node* b = Node::create(eng);
    Node* c = Node::create(eng);
    Node* d = Node::create(eng);
    // The arguments after the child are its z and its tag; the tags 10 to 13 follow the order of
    // arrival.
    parent->addChild(a, 1, 10);
    parent->addChild(b, 0, 11);
    parent->addChild(c, 1, 12);
    parent->addChild(d, -1, 13);
    auto order = [&] {
        std::vector<int> tags;
        for (const auto& ch : parent->children()) tags.push_back(ch->tag());
        return tags;
    };
    EXPECT_EQ(order(), (std::vector<int>{13, 11, 10, 12}));
    // Giving a child its z again moves it behind the siblings of the same z, as a fresh arrival.
    a->setZOrder(1);
    EXPECT_EQ(order(), (std::vector<int>{13, 11, 12, 10}));
    EXPECT_EQ(parent->getChildByTag(12), c);
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
}

TEST_F(CoreTest, AddingANodeThatHasAParentIsRefused) {
    auto* p1 = Node::create(eng);
    auto* p2 = Node::create(eng);
    auto* n = Node::create(eng);
    p1->addChild(n);
    // The second parent must leave the node with its first one, and adding null below must not
    // leave an empty entry among the children.
    p2->addChild(n);
    EXPECT_EQ(n->parent(), p1);
    EXPECT_TRUE(p2->children().empty());
    p1->addChild(nullptr);
    EXPECT_EQ(p1->children().size(), 1u);
}

}  // namespace
}  // namespace coretest
