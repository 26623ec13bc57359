#pragma once
#include <cstddef>
#include <deque>
#include <functional>

namespace hm {

// Listeners added and removed at run time, called in the order they were added.
// Safe to add or remove from inside a call: a listener removed during a call is not called
// later in it, one added during a call waits for the next.
template <class... Args>
class ListenerList {
  public:
    using Listener = std::function<void(Args...)>;

    // Returns the listener's id (never 0).
    int addListener(Listener listener) {
        entries_.push_back({nextId_, std::move(listener), false});
        return nextId_++;
    }
    // False when no listener has this id.
    bool removeListener(int id) {
        for (auto& e : entries_)
            if (e.id == id && !e.removed) return forget(e), true;
        return false;
    }
    void removeAllListeners() {
        if (depth_ == 0) return entries_.clear();
        for (auto& e : entries_) e.removed = true;
        dirty_ = true;
    }
    size_t listenerCount() const {
        size_t n = 0;
        for (auto& e : entries_) n += e.removed ? 0 : 1;
        return n;
    }

    void invoke(Args... args) {
        ++depth_;
        // A deque keeps the running listener in place when another is added during the call.
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i)
            if (!entries_[i].removed) entries_[i].listener(args...);
        if (--depth_ == 0 && dirty_) {
            std::erase_if(entries_, [](const Entry& e) { return e.removed; });
            dirty_ = false;
        }
    }

  private:
    struct Entry {
        int id;
        Listener listener;
        bool removed;
    };
    void forget(Entry& e) {
        e.removed = true;
        // A running listener must stay alive until its call returns.
        if (depth_ == 0)
            std::erase_if(entries_, [](const Entry& x) { return x.removed; });
        else
            dirty_ = true;
    }

    std::deque<Entry> entries_;
    int nextId_ = 1;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace hm
