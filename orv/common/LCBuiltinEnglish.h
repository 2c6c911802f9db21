// The English language file the program was built with ("languages/
// english.ini" of the program folder), held in the program itself: its
// messages are what a key reads as when the loaded language file leaves the
// key out.
#pragma once

namespace LCBuiltinEnglish {

// The whole file, as UTF-8 text.
const char* fileText();

} // namespace LCBuiltinEnglish
