// The temporary files an interrupt must remove, several at once (one per conversion running). A signal handler
// (on Windows the console's handler thread) reads them while conversions add and drop theirs, so each slot's
// state says who may touch its name, and every change of state is one atomic step.
#ifndef KASPOT_INTERRUPT_SLOTS_H
#define KASPOT_INTERRUPT_SLOTS_H

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

namespace kaspot::os {

template <std::size_t longestName>
class InterruptSlots {
public:
    // Holds path until dropped: answers the slot, or -1 when every slot is taken or the path is too long.
    int hold(const std::string& path) {
        if (path.size() >= longestName) {
            return -1;
        }
        for (int slot = 0; slot < slotCount; ++slot) {
            int expected = empty;
            if (states_[slot].compare_exchange_strong(expected, filling, std::memory_order_acquire)) {
                std::memcpy(names_[slot], path.c_str(), path.size() + 1);
                states_[slot].store(held, std::memory_order_release);
                return slot;
            }
        }
        return -1;
    }

    // A slot the interrupt has claimed is left alone: the process is ending.
    void drop(int slot) {
        if (slot < 0 || slot >= slotCount) {
            return;
        }
        int expected = held;
        states_[slot].compare_exchange_strong(expected, empty, std::memory_order_release);
    }

    // Calls remove on every held name; safe in a signal handler, since the atomics are lock-free.
    template <typename Remove>
    void removeAll(Remove remove) noexcept {
        for (int slot = 0; slot < slotCount; ++slot) {
            int expected = held;
            if (states_[slot].compare_exchange_strong(expected, removing, std::memory_order_acquire)) {
                remove(names_[slot]);
            }
        }
    }

private:
    static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only use lock-free atomics");
    enum State : int { empty, filling, held, removing };
    // More than kaspot ever runs at once: the batch's workers are capped below it.
    static constexpr int slotCount = 64;

    std::atomic<int> states_[slotCount] = {};
    char names_[slotCount][longestName] = {};
};

}  // namespace kaspot::os

#endif  // KASPOT_INTERRUPT_SLOTS_H
