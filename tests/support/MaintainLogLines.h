// Reading back what a run wrote to the maintain log: its lines, and whether
// a line says when it was written (ACE's "%T" stamp, hh:mm:ss.uuuuuu, then
// two spaces and the text) and names no place in the program's sources (a
// file such as "LNAction.cpp", with or without its line number).
#pragma once

#include <string>
#include <vector>

namespace maintainlog {

// Every line of the text, without its line break; a last line without one
// counts too.
std::vector<std::string> lines(const std::string& text);
bool stamped(const std::string& line);
// A line of the header each opening of the log in the program folder
// writes: ">>", then the date and time alone.
bool runHeader(const std::string& line);
bool namesASourcePlace(const std::string& line);
// Whether `line` ends with `text`.
bool endsWith(const std::string& line, const std::string& text);

} // namespace maintainlog
