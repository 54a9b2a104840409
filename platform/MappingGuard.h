// Guards for read-only file mappings: when another program shortens a mapped file,
// touching a page past its new end raises SIGBUS, which would end the whole program.
// A guarded range instead gets a page of zeros in place of the vanished one, and its
// guard records that the file shrank, so the reader can drop what it read.
// Thread safety: any thread may open and close guards; the SIGBUS handler reads them
// lock-free. A fault outside every guard is handled as it was before (by default, the
// program ends).
#pragma once

#include <cstddef>

namespace kw {

class TMappingGuard {
  public:
    TMappingGuard() = default;
    ~TMappingGuard() { Close(); }
    TMappingGuard(const TMappingGuard&) = delete;
    TMappingGuard& operator=(const TMappingGuard&) = delete;

    // Guards [start, start + size); false when every guard is in use (the caller then
    // reads the file instead of mapping it).
    bool Open(const void* start, size_t size);
    // Whether a page of the range vanished since Open: the file shrank while mapped.
    bool Shrank() const;
    void Close();

  private:
    int slot_ = -1;
};

}  // namespace kw
