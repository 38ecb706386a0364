/*
 * Defines the one global assertion reporter that F_ASSERT's header declares.
 */
#include "f_debug.h"

f_debug debug;
