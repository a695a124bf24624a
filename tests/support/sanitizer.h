// Whether the tests run under AddressSanitizer, whose shadow memory and quarantine of freed blocks make a
// process's resident set grow: tests that measure memory leave their figures alone then.
#ifndef KASPOTRD_TESTS_SUPPORT_SANITIZER_H
#define KASPOTRD_TESTS_SUPPORT_SANITIZER_H

namespace kaspotrd::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool underAddressSanitizer = true;
#else
inline constexpr bool underAddressSanitizer = false;
#endif
#else
inline constexpr bool underAddressSanitizer = false;
#endif

}  // namespace kaspotrd::testing

#endif  // KASPOTRD_TESTS_SUPPORT_SANITIZER_H
