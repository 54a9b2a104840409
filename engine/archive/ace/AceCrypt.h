// Decryption of encrypted ACE members: a 160-bit key made from the password with
// one SHA-1 compression step, and Blowfish in CBC mode restarted for each member.
// Thread safety: an object is used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kw {

class TAceCipher {
  public:
    static constexpr size_t kMaxPasswordLength = 50;  // longer passwords are cut here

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
