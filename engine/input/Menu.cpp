/*
 * Builds picture buttons and turns touches on them into calls. A touch that lands on an item is
 * tracked by its id until it ends or is cancelled, and meanwhile the item under it is held and
 * shown selected. Ending the touch over the held item runs that item's call-back; a cancelled
 * touch only drops the selection.
 */
#include "engine/input/Menu.h"

#include "engine/core/Log.h"

namespace engine {

// --- MenuItem -------------------------------------------------------------------------------------

MenuItem* MenuItem::create(Engine& eng, const std::string& normal, const std::string& selected, Callback cb) {
    auto* item = make<MenuItem>(eng);
    item->setAnchorPoint({0.5f, 0.5f});
    item->cb_ = std::move(cb);
    // The pictures sit on the item's own rect; the item is as big as its normal picture.
    item->normal_ = Sprite::create(eng, normal);
    item->normal_->setAnchorPoint({0, 0});
    item->addChild(item->normal_);
    item->setContentSize(item->normal_->contentSize());
    if (!selected.empty()) {
        item->selectedPic_ = Sprite::create(eng, selected);
        item->selectedPic_->setAnchorPoint({0, 0});
        item->selectedPic_->setVisible(false);
        item->addChild(item->selectedPic_);
    }
    return item;
}

// With no selected picture only the flag changes, and the normal picture stays visible.
void MenuItem::setSelected(bool on) {
    selected_ = on;
    if (!selectedPic_) return;
    normal_->setVisible(!on);
    selectedPic_->setVisible(on);
}

void MenuItem::activate() {
    if (!enabled_ || !cb_) return;
    // Keeps the item alive until the call returns, even if the call-back drops its last other
    // reference.
    Ref<MenuItem> keep(this);
    auto cb = cb_;  // the call-back may replace this item's call-back or remove the item
    cb(this);
}

std::string MenuItem::picturePath() const { return normal_ ? normal_->picturePath() : std::string(); }

// --- Menu -----------------------------------------------------------------------------------------

Menu* Menu::create(Engine& eng, std::vector<MenuItem*> items) {
    auto* menu = make<Menu>(eng);
    for (MenuItem* item : items) menu->addItem(item);
    return menu;
}

Menu::Menu() { anchor_ = {0, 0}; }

// A null item is logged and skipped, so the rest of a list given to create still gets in.
void Menu::addItem(MenuItem* item) {
    if (!item) {
        log("Menu: no item given");
        return;
    }
    addChild(item, item->zOrder());
}

MenuItem* Menu::itemAt(Vec2 world) const {
    const auto& kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {  // topmost first
        auto* item = dynamic_cast<MenuItem*>(it->get());
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // Tested in the item's own space with edges included: a 100 by 40 item is hit at (100, 40)
        // but not at (101, 40).
        const Vec2 local = item->convertToNodeSpace(world);
        const Size s = item->contentSize();
        if (Rect{0, 0, s.w, s.h}.contains(local)) return item;
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    if (held_.get() == item) return;
    // Unselect the old item before held_ lets go of it, as that may free it.
    if (held_) held_->setSelected(false);
    held_ = item;
    if (held_) held_->setSelected(true);
}

bool Menu::touchBegan(const Touch& t) {
    if (tracking_ || !enabled_ || !isEffectivelyVisible()) return false;
    MenuItem* item = itemAt(t.world);
    if (!item) return false;
    select(item);
    tracking_ = true;
    trackedId_ = t.id;
    return true;
}

// Tracking goes on over empty space, so a finger may slide back, or onto another item, which is
// then the one to fire.
void Menu::touchMoved(const Touch& t) {
    if (!isTracking(t.id)) return;
    select(itemAt(t.world));  // sliding off shows the normal picture again
}

void Menu::touchEnded(const Touch& t) {
    if (!isTracking(t.id)) return;
    tracking_ = false;
    trackedId_ = -1;
    // select(nullptr) clears held_, so this copy keeps the item for the test and the call below.
    Ref<MenuItem> item = held_;
    select(nullptr);
    // Released inside the item that is held: fire it (itemAt also rules out a disabled item).
    if (item && itemAt(t.world) == item.get()) item->activate();
}

void Menu::touchCancelled(const Touch& t) {
    if (!isTracking(t.id)) return;
    tracking_ = false;
    trackedId_ = -1;
    select(nullptr);
}

}  // namespace engine
