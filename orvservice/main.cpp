// orvservice's entry: everything it does is decided by its command line.
#include "ServiceCommand.h"

int main(int argc, char** argv)
{
    return runServiceCommand(argc, argv);
}
