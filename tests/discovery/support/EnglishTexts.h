// A language manager with the program's English file, over a temporary
// program folder, for the info texts the scan copies. Test thread.
#pragma once

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "TempDir.h"

struct EnglishTexts
{
    EnglishTexts();

    TempDir dir;
    LCOptions options;
    LCLanguage language;
};
