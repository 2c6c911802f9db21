// Failure texts that several action kinds share; a kind's own texts stay in
// its execute.
#pragma once

// A kind whose work this build does not carry yet: the action keeps its
// settings (and the project saves them back) but every run fails.
inline constexpr char kActionNotAvailable[] = "action kind not available";
