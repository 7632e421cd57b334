/*
 * Picture buttons, and a menu that turns a touch into a press of one of them. While the menu is in
 * the running tree its listener picks the topmost button at touch-down, keeps the highlight in
 * step as the finger moves, and runs the call-back if the finger lifts over that same button. The
 * handlers share trackedTouch_ (-1 when there is none) and beganItem_, a plain pointer that is
 * looked up among the children before use.
 */
#include "engine/menu.h"

#include "director_access.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"

namespace engine {

MenuItemImage::MenuItemImage() {
    setAnchorPoint({0.5f, 0.5f});
}

std::unique_ptr<MenuItemImage> MenuItemImage::create(std::string_view normalFile,
                                                     std::string_view pressedFile,
                                                     Callback callback) {
    auto item = std::make_unique<MenuItemImage>();
    TextureCache& cache = director().textureCache();
    item->normal_ = cache.textureForFile(normalFile);
    item->pressed_ = pressedFile.empty() ? item->normal_ : cache.textureForFile(pressedFile);
    item->callback_ = std::move(callback);
    if (item->normal_) item->setContentSize(item->normal_->size());
    return item;
}

void MenuItemImage::setEnabled(bool e) {
    enabled_ = e;
    // A disabled button must not stay highlighted. Disabling it during a press also stops the
    // call-back, as stillOn() asks again when the finger lifts.
    if (!e) selected_ = false;
}

void MenuItemImage::activate() {
    if (!callback_) return;
    // A copy: the call-back may remove this button (or its menu) from the tree.
    Callback cb = callback_;
    cb(this);
}

Menu::Menu() {
    Director* d = currentDirectorOrNull();
    setContentSize(d ? d->visibleSize() : kDesignSize);
}

std::unique_ptr<Menu> Menu::create() {
    return std::make_unique<Menu>();
}

namespace {

// The enabled, shown button of menu under the world point, the one drawn on top first.
MenuItemImage* itemAt(const Menu& menu, Vec2 world) {
    const auto& kids = menu.children();
    // children() comes sorted from back to front, so walking it backwards meets the topmost button
    // first. With no children the loop body is not entered.
    for (std::size_t i = kids.size(); i-- > 0;) {
        Node* n = kids[i].get();
        // The kind is checked before the static_cast below, because a menu may hold other nodes
        // too.
        if (n->kind() != NodeKind::Button || !n->isRunning() || !n->isShown()) continue;
        auto* item = static_cast<MenuItemImage*>(n);
        if (!item->isEnabled()) continue;
        if (item->worldBoundingBox().containsPoint(world)) return item;
    }
    return nullptr;
}

// True while the finger is on item and item can still be pressed.
bool stillOn(const MenuItemImage& item, Vec2 world) {
    return item.isEnabled() && item.isRunning() && item.isShown() &&
           item.worldBoundingBox().containsPoint(world);
}

// item, if it is still one of menu's buttons; a freed button is never dereferenced.
MenuItemImage* stillChild(const Menu& menu, MenuItemImage* item) {
    if (!item) return nullptr;
    for (const auto& c : menu.children()) {
        // Only addresses are compared, so item may already be dangling when it is passed in.
        if (c.get() == item) return item;
    }
    return nullptr;
}

}  // namespace

void Menu::onEnter() {
    Node::onEnter();
    // A listener id of 0 means none is registered, so entering twice does not add a second one.
    if (listener_ != 0) return;
    TouchListener l;
    l.swallowTouches = true;
    l.onBegan = [this](const Touch& t) {
        if (trackedTouch_ != -1) return false;  // one touch at a time
        MenuItemImage* item = itemAt(*this, t.location());
        if (!item) return false;
        trackedTouch_ = t.id;
        beganItem_ = selectedItem_ = item;
        item->setSelected(true);
        return true;
    };
    l.onMoved = [this](const Touch& t) {
        if (t.id != trackedTouch_) return;
        MenuItemImage* began = stillChild(*this, beganItem_);
        if (!began) return;
        // Only the button first touched reacts. Sliding off it drops the highlight, sliding back
        // restores it, and sliding onto a neighbour does nothing.
        const bool over = stillOn(*began, t.location());
        began->setSelected(over);
        selectedItem_ = over ? began : nullptr;
    };
    l.onEnded = [this](const Touch& t) {
        if (t.id != trackedTouch_) return;
        MenuItemImage* began = stillChild(*this, beganItem_);
        // The touch state is cleared before activate(), which comes last: its call-back may take
        // this menu out of the tree, so no member is used after it.
        trackedTouch_ = -1;
        beganItem_ = selectedItem_ = nullptr;
        if (!began) return;
        began->setSelected(false);
        if (stillOn(*began, t.location())) began->activate();
    };
    l.onCancelled = [this](const Touch& t) {
        if (t.id != trackedTouch_) return;
        if (MenuItemImage* began = stillChild(*this, beganItem_)) began->setSelected(false);
        trackedTouch_ = -1;
        beganItem_ = selectedItem_ = nullptr;
    };
    listener_ = director().eventDispatcher().addTouchListener(this, std::move(l));
}

void Menu::onExit() {
    if (listener_ != 0) {
        if (Director* d = currentDirectorOrNull()) d->eventDispatcher().removeListener(listener_);
        // Back to 0 so that the next onEnter() registers again.
        listener_ = 0;
    }
    // A press under way is dropped without its call-back, and the button is not left highlighted.
    if (MenuItemImage* began = stillChild(*this, beganItem_)) began->setSelected(false);
    trackedTouch_ = -1;
    beganItem_ = selectedItem_ = nullptr;
    Node::onExit();
}

}  // namespace engine
