// orv's entry. The main window arrives with the windows; until then the
// program says so and ends.
#include "LCOptions.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    LCOptions* options = LCOptions::instance();
    options->setBool("is_service", argc == 2 && std::string(argv[1]) == "-service");
    options->loadOptions();
    std::printf("Orvanta %s: the engine and model libraries are built; the main window is not there yet.\n"
                "Program folder: %s\n", ORV_VERSION, options->getString("current_dir").c_str());
    return 0;
}
