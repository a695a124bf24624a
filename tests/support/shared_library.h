// A dynamic library loaded with the system loader, as a host loads the module: dlopen on POSIX systems,
// LoadLibraryA on Windows. Move-only; unloaded when destroyed.
#ifndef KASPOTRD_TESTS_SHARED_LIBRARY_H
#define KASPOTRD_TESTS_SHARED_LIBRARY_H

#include <string>
#include <utility>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kaspotrd::testing {

class SharedLibrary {
public:
    // Loads the library at path; isLoaded() tells whether it worked, error() why not.
    explicit SharedLibrary(const std::string& path) { load(path); }
    ~SharedLibrary() { unload(); }
    SharedLibrary(SharedLibrary&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}
    SharedLibrary& operator=(SharedLibrary&&) = delete;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool isLoaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }

    // The exported function of that plain name as Function, a function pointer type; null when there is none.
    template <typename Function>
    Function function(const char* name) const {
        return handle_ == nullptr ? nullptr : reinterpret_cast<Function>(symbol(name));
    }

private:
#if defined(_WIN32)
    void load(const std::string& path) {
        handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
        if (handle_ == nullptr) {
            error_ = "LoadLibraryA failed with error " + std::to_string(GetLastError());
        }
    }
    // Through a generic function pointer, so that the cast to Function is between function pointer types.
    using AnyFunction = void (*)();
    AnyFunction symbol(const char* name) const {
        return reinterpret_cast<AnyFunction>(GetProcAddress(static_cast<HMODULE>(handle_), name));
    }
    void unload() noexcept {
        if (handle_ != nullptr) {
            FreeLibrary(static_cast<HMODULE>(handle_));
        }
    }
#else
    void load(const std::string& path) {
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            const char* reason = dlerror();
            error_ = reason != nullptr ? reason : "dlopen failed";
        }
    }
    void* symbol(const char* name) const { return dlsym(handle_, name); }
    void unload() noexcept {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
#endif

    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_SHARED_LIBRARY_H
