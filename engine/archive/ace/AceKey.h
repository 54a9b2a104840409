// The key of encrypted ACE members: five 32-bit words made from the password.
// Pure function, no state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kw::ace {

constexpr size_t kMaxPasswordBytes = 50;  // longer passwords are cut here

// The password is taken as the bytes it holds (our texts are UTF-8) and cut to
// kMaxPasswordBytes, even inside a multi-byte character.
std::array<uint32_t, 5> KeyFromPassword(const std::string& password);

}  // namespace kw::ace
