// Status and error texts of the checks, the same for TCP handlers and
// probes: what reaches the window, the monitor log and %RESULT% is bounded
// and valid UTF-8 whatever a peer sent. Free functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Status and error texts are cut to this many bytes.
inline constexpr std::size_t kStatusTextLimit = 1023;
// A token a peer sent (a reply code, a word) is cut to this many bytes.
inline constexpr std::size_t kStatusTokenLimit = 64;

// `text` with every control byte (below 0x20, and 0x7F) and every byte that
// is not part of a valid UTF-8 sequence replaced by U+FFFD.
std::string clean_text(std::string_view text);
// At most `limit` bytes of valid UTF-8 `text`, never ending inside a
// character.
std::string cut_text(std::string text, std::size_t limit);
// clean_text, then cut to kStatusTextLimit.
std::string status_text(std::string_view text);
// clean_text, then cut to kStatusTokenLimit.
std::string status_token(std::string_view token);
