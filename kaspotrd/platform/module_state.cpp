// The per-thread current module state.
#include "platform/module_state.h"

#include <utility>

namespace kaspotrd::platform {

namespace {
// Holds one pointer per thread; an exchange answers the old one, which the caller keeps to restore
// it.
thread_local ModuleState* currentState = nullptr;
}  // namespace

ModuleState* currentModuleState() noexcept { return currentState; }

ModuleState* exchangeModuleState(ModuleState* state) noexcept { return std::exchange(currentState, state); }

ModuleState& moduleOwnState() noexcept {
    // Built on the first call; all threads share it.
    static ModuleState own{"kaspotrd80"};
    return own;
}

}  // namespace kaspotrd::platform
