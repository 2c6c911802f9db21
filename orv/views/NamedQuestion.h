// A question about some elements followed by their names, so that the user
// sees what a Yes acts on whatever the language file's text says.
#pragma once

#include <string>
#include <vector>

// `question`, a blank line, then the names quoted one a line; past
// `kMaxNamesShown` names the rest are counted ("and 3 more").
std::string namedQuestion(const std::string& question, const std::vector<std::string>& names);

inline constexpr std::size_t kMaxNamesShown = 10;
