// A minimal synchronous signal: observers connect callbacks, the owner emits.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Signal {
  public:
    using Slot = std::function<void(Args...)>;

    // Connects a callback; the returned id disconnects it.
    std::uint64_t connect(Slot slot) {
        slots_.push_back({++lastId_, std::move(slot)});
        return lastId_;
    }
    void disconnect(std::uint64_t id) {
        std::erase_if(slots_, [id](const Entry& e) { return e.id == id; });
    }
    void disconnectAll() { slots_.clear(); }
    bool empty() const { return slots_.empty(); }

    // Calls every connected callback in the order of connection.
    void emit(Args... args) const {
        for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].slot(args...);
    }

  private:
    struct Entry {
        std::uint64_t id;
        Slot slot;
    };
    std::vector<Entry> slots_;
    std::uint64_t lastId_ = 0;
};

}  // namespace engine
