// Every picture and sound of the resource library, drawn and encoded at build time.
// Thread safety: plain functions, any thread.
#pragma once

#include <vector>

#include "resources/generator/Encoders.h"

namespace kw::gen {

struct TResource {
    int Kind;  // 1 bitmap (PNG data), 2 JPEG, 3 WAVE
    int Id;
    TBytes Data;
};

std::vector<TResource> MakeResources();

}  // namespace kw::gen
