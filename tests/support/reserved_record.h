// Calls the reader's position 16 the way the platform's layout declares it.
#ifndef KASPOTRD_TESTS_RESERVED_RECORD_H
#define KASPOTRD_TESTS_RESERVED_RECORD_H

#include <cstdint>

#include <kaspotrd80/interfaces.h>

namespace kaspotrd::testing {

// The record reserved16 returns. Where the hidden result pointer is spelt out, the record starts as all ones so
// that a default that writes nothing shows, and an answer other than the pointer passed in comes back as all ones.
inline KaWordPair reserved16Record(KaFileReader& reader) {
#if KA_MICROSOFT_LAYOUT_BY_HAND
    KaWordPair record{~std::uint32_t{0}, ~std::uint32_t{0}};
    const KaWordPair* answered = reader.reserved16(&record);
    return answered == &record ? record : KaWordPair{~std::uint32_t{0}, ~std::uint32_t{0}};
#else
    return reader.reserved16();
#endif
}

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_RESERVED_RECORD_H
