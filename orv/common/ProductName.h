// The product name: the application title and the title of the program's
// message boxes.
#pragma once

inline constexpr char kProductName[] = "Orvanta";
