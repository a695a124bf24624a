// Position 1 of an interface whose Microsoft layout is written out by hand: the scalar deleting destructor.
#ifndef KASPOTRD_PLATFORM_DESTROY_ENTRY_H
#define KASPOTRD_PLATFORM_DESTROY_ENTRY_H

namespace kaspotrd::platform {

// Ends object and, when freeStorage, returns its storage to the allocator that made it (the module's own, as
// `new` took it); answers the object's address, as Microsoft's scalar deleting destructor does.
template <class Object>
void* destroyEntry(Object* object, bool freeStorage) noexcept {
    void* address = object;
    if (freeStorage) {
        delete object;
    } else {
        object->~Object();
    }
    return address;
}

}  // namespace kaspotrd::platform

#endif  // KASPOTRD_PLATFORM_DESTROY_ENTRY_H
