// Menus of image buttons. A button fires when a touch that began on it ends on it; a disabled
// button, or one that is not shown, takes no touch. The menu claims (and swallows) only the
// touches that begin on one of its buttons.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

class MenuItemImage : public Node {
  public:
    using Callback = std::function<void(MenuItemImage* sender)>;

    MenuItemImage();
    // Content size = the normal picture's size; anchor at the centre.
    static std::unique_ptr<MenuItemImage> create(std::string_view normalFile,
                                                 std::string_view pressedFile, Callback callback);

    NodeKind kind() const override { return NodeKind::Button; }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    // Pressed look while a touch that began on it is over it.
    bool isSelected() const { return selected_; }
    void setSelected(bool s) { selected_ = s; }
    // Calls the callback with this button as sender.
    void activate();

    Texture* normalTexture() const { return normal_; }
    Texture* pressedTexture() const { return pressed_; }
    // The picture shown now: pressed while selected, else normal.
    Texture* currentTexture() const { return selected_ ? pressed_ : normal_; }

  private:
    Texture* normal_ = nullptr;
    Texture* pressed_ = nullptr;
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// Position (0, 0) and anchor (0, 0) by default, content size = the visible size.
class Menu : public Node {
  public:
    Menu();
    static std::unique_ptr<Menu> create();
    NodeKind kind() const override { return NodeKind::Menu; }
    void onEnter() override;
    void onExit() override;

  private:
    std::uint64_t listener_ = 0;
    int trackedTouch_ = -1;
    MenuItemImage* selectedItem_ = nullptr;
    MenuItemImage* beganItem_ = nullptr;
};

}  // namespace engine
