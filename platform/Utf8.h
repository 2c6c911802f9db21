// Whether bytes are UTF-8 as the rest of the system takes it. Any thread; no
// state.
#pragma once

#include <string_view>

namespace platform {

// Whole sequences only: no overlong forms, no UTF-16 surrogates, nothing
// above U+10FFFF.
bool isUtf8(std::string_view text);

} // namespace platform
