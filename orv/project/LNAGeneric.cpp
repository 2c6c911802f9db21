/*
 * Keeps an unbuilt action kind's data; carrying it out always throws kNotAvailable.
 */
#include "project/LNAGeneric.h"

#include "common/LCError.h"

LNAGeneric::LNAGeneric(LNMonitor* monitor, int type) : LNAction(monitor, type) {}

LNAGeneric::~LNAGeneric() = default;

void LNAGeneric::execute()
{
    throw LCError(kNotAvailable);
}
