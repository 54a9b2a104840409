// Decryption of encrypted ACE members: Blowfish keyed with the password's key
// (AceKey.h), in CBC mode restarted for each member, each 8-byte block taken as two
// little-endian words.
// Thread safety: an object is used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kw {

class TAceCipher {
  public:
    explicit TAceCipher(const std::string& password);
    ~TAceCipher();

    // Decrypts whole 8-byte blocks in place, chaining from a zero IV.
    void Decrypt(uint8_t* data, size_t size);

  private:
    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;
    uint32_t Round(uint32_t x) const;

    std::array<uint32_t, 18> p_;
    std::array<std::array<uint32_t, 256>, 4> s_;
};

}  // namespace kw
