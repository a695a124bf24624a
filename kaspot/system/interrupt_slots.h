// The temporary files an interrupt must remove, several at once (one per conversion running). A signal handler
// (on Windows the console's handler thread) reads them while conversions add and drop theirs, so each slot's
// state says who may touch its name, and every change of state is one atomic step.
//
// A name is held before its file is made, in the state "making", and an interrupt waits for every slot in that
// state to become held or empty: a file begun while the interrupt arrives is removed with the rest, and once the
// interrupt has arrived no slot is begun, so no file is made after it. A thread that makes a file must not take
// the interrupt itself meanwhile (POSIX: the signals blocked), or the handler would wait for itself.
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
    // Holds path, for a file about to be made: answers the slot, or -1 when every slot is taken, the path is too
    // long or an interrupt has arrived (then nothing may be made). The file is made, or not, before held or drop.
    int begin(const std::string& path) {
        if (path.size() >= longestName) {
            return -1;
        }
        for (int slot = 0; slot < slotCount; ++slot) {
            int expected = empty;
            if (states_[slot].compare_exchange_strong(expected, making)) {
                std::memcpy(names_[slot], path.c_str(), path.size() + 1);
                // After the slot shows "making": an interrupt either is seen here or waits for this slot.
                if (interrupted_.load()) {
                    states_[slot].store(empty);
                    return -1;
                }
                return slot;
            }
        }
        return -1;
    }

    // The file of a begun slot is made: an interrupt removes it from now on.
    void held(int slot) {
        if (slot >= 0 && slot < slotCount) {
            states_[slot].store(holding);
        }
    }

    // Whether an interrupt has arrived; the process is ending.
    bool interrupted() const { return interrupted_.load(); }

    // A slot the interrupt has claimed is left alone: the process is ending.
    void drop(int slot) {
        if (slot < 0 || slot >= slotCount) {
            return;
        }
        int expected = holding;
        if (!states_[slot].compare_exchange_strong(expected, empty)) {
            expected = making;
            states_[slot].compare_exchange_strong(expected, empty);
        }
    }

    // Calls remove on every held name, once each file being made is made; safe in a signal handler, since the
    // atomics are lock-free.
    template <typename Remove>
    void removeAll(Remove remove) noexcept {
        interrupted_.store(true);
        for (int slot = 0; slot < slotCount; ++slot) {
            int expected = holding;
            while (!states_[slot].compare_exchange_strong(expected, removing) && expected == making) {
                expected = holding;  // made on another thread, which the interrupt does not stop
            }
            if (expected == holding) {
                remove(names_[slot]);
            }
        }
    }

private:
    static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only use lock-free atomics");
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only use lock-free atomics");
    enum State : int { empty, making, holding, removing };
    // More than kaspot ever runs at once: the batch's workers are capped below it.
    static constexpr int slotCount = 64;

    std::atomic<bool> interrupted_{false};
    std::atomic<int> states_[slotCount] = {};
    char names_[slotCount][longestName] = {};
};

}  // namespace kaspot::os

#endif  // KASPOT_INTERRUPT_SLOTS_H
