// The module state each export makes current for its duration, restoring the caller's on every path out.
//
// A host keeps one current module state per thread; while an export runs, the services it uses act on behalf
// of this module. The interface operations run in whatever state the calling thread has.
#ifndef KASPOTRD_PLATFORM_MODULE_STATE_H
#define KASPOTRD_PLATFORM_MODULE_STATE_H

namespace kaspotrd::platform {

struct ModuleState {
    const char* owner;  // who the state acts for, for diagnostics
};

// The calling thread's current state; null when nobody set one.
ModuleState* currentModuleState() noexcept;
// Makes state current for the calling thread and answers the state that was current.
ModuleState* exchangeModuleState(ModuleState* state) noexcept;
// This module's own state.
ModuleState& moduleOwnState() noexcept;

class ModuleStateGuard {
public:
    ModuleStateGuard() noexcept : previous_(exchangeModuleState(&moduleOwnState())) {}
    ~ModuleStateGuard() { exchangeModuleState(previous_); }
    ModuleStateGuard(const ModuleStateGuard&) = delete;
    ModuleStateGuard& operator=(const ModuleStateGuard&) = delete;

private:
    ModuleState* previous_;
};

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_MODULE_STATE_H
