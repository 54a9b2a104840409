// The pieces of kwcli's JSON output: strings that are always valid UTF-8 JSON, and the
// exact bytes of a name that is not valid UTF-8, in base64.
// Thread safety: plain functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace kw {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Appends `bytes` as a quoted JSON string. Quote, backslash and control characters are
// escaped; a byte that is not part of a well-formed UTF-8 character becomes U+FFFD.
void AppendJsonString(std::string& out, std::string_view bytes);

// Appends `bytes` in base64 (RFC 4648, with padding).
void AppendBase64(std::string& out, std::string_view bytes);

// Appends "name":"text" and, when `text` is not valid UTF-8, "name_base64":"..." with its
// exact bytes, each after a comma: names survive the trip through JSON unchanged.
void AppendJsonName(std::string& out, std::string_view name, std::string_view text);

}  // namespace kw
