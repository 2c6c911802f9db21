// The program's numbered texts (its string table), read where they are used.
// Entries 9 to 17 are ours to choose; the maker's addresses are placeholders
// under the product's example domain.
#pragma once

#include "common/ProductName.h"

namespace OrvStrings {

inline constexpr const char* kProductName = ::kProductName;           // 1
inline constexpr const char* kShortName = "ORV";                      // 2
inline constexpr const char* kVersionMarker = "orvversion";           // 3
inline constexpr const char* kProgramFile = "orv";                    // 4
inline constexpr const char* kServiceName = "ORVService";             // 6
inline constexpr const char* kServiceProgramFile = "orvservice";      // 7
inline constexpr const char* kHomePage = "https://orvanta.example.org/";              // 10
inline constexpr const char* kSupportPage = "https://orvanta.example.org/support";    // 15
inline constexpr const char* kFooterLine1 = "Copyright (C) 2026 the Orvanta developers";  // 16
inline constexpr const char* kFooterLine2 = "orvanta.example.org";                        // 17
inline constexpr const char* kCompanionName = "Quillmark";            // 18

// The version the caption and the About window show.
inline constexpr const char* kProgramVersion = "1.1.3";

} // namespace OrvStrings
