#pragma once
// Menus of buttons. A menu claims a touch that begins on one of its enabled buttons before any layer
// sees it, shows the button's selected picture while held and fires the button's call on release inside.
#include <functional>
#include <string>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/scene/Sprite.h"

namespace engine {

class MenuItem : public Node {
public:
    using Callback = std::function<void(MenuItem* sender)>;
    // A button with a normal and a selected picture.
    static MenuItem* create(Engine& eng, const std::string& normal, const std::string& selected, Callback cb);
    MenuItem() = default;

    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    void setSelected(bool on);
    bool isSelected() const { return selected_; }
    void activate();

    const char* className() const override { return "MenuItem"; }
    std::string picturePath() const override;

private:
    Sprite* normal_ = nullptr;
    Sprite* selectedPic_ = nullptr;
    Callback cb_;
    bool enabled_ = true, selected_ = false;
};

class Menu : public Node {
public:
    static Menu* create(Engine& eng, std::vector<MenuItem*> items = {});
    Menu();
    void addItem(MenuItem* item);

    // Touch routing (called by the stage). began returns true when the menu claims the touch.
    bool touchBegan(const Touch& t);
    void touchMoved(const Touch& t);
    void touchEnded(const Touch& t);
    void touchCancelled(const Touch& t);
    bool isTracking(int touchId) const { return tracking_ && trackedId_ == touchId; }

    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    const char* className() const override { return "Menu"; }

private:
    MenuItem* itemAt(Vec2 world) const;
    void select(MenuItem* item);
    Ref<MenuItem> held_;  // counted: a call-back may remove the item while it is held
    bool tracking_ = false, enabled_ = true;
    int trackedId_ = -1;
};

}  // namespace engine
