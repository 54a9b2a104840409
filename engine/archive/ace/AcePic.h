// The picture mode of ACE 2.0: rows of bytes predicted from their left and upper
// neighbours, the errors in adaptive Golomb-Rice codes. Each of the 365 contexts
// (the shape of the neighbourhood) learns the size of its errors and which of four
// predictors serves it best; plane 0 of a pixel has its own contexts, the other
// planes share one set and may be coded relative to the plane before them.
// Thread safety: an object is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/archive/ace/AceBits.h"

namespace kw::ace {

class TAcePic {
  public:
    // Reads the picture header (bytes per row, bytes per pixel) that follows the switch.
    explicit TAcePic(TBitReader& bits);

    // Decodes the next row into `row`, or returns false when the stream leaves the
    // picture mode here: a mode switch follows in `bits`.
    bool NextRow(TBitReader& bits, std::vector<uint8_t>& row);

  private:
    struct TContext {
        int Count = 0;
        int Sum = 4;  // of the error sizes: sets the code parameter
        int Best = 0;
        std::array<int, 4> Score{};
    };
    struct TPlaneCoding;

    void DecodePlane(TBitReader& bits, size_t plane, std::vector<uint8_t>& cur);
    int ReadError(TBitReader& bits, TContext& context);

    size_t width_ = 0;
    size_t planes_ = 0;
    std::array<std::vector<TContext>, 2> contexts_;
    std::vector<uint8_t> prev_;  // the row above, with zero padding behind it
};

}  // namespace kw::ace
