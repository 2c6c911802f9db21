// orvservice's entry: everything it does is decided by its command line.
#include "orvservice/ServiceCommand.h"

int main(int argc, char** argv)
{
    return runServiceCommand(argc, argv);
}
