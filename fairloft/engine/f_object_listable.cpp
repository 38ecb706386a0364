/*
 * Checks at destruction that a list node was unlinked first.
 */
#include "f_object_listable.h"

#include "f_debug.h"

f_object_listable::~f_object_listable()
{
    F_ASSERT(next == nullptr && prev == nullptr);
}
