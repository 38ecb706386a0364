/*
 * Sorts a QVariant by its type id alone, so a string of digits counts as no number.
 */
#include "VariantNumber.h"

bool VariantNumber::isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    // Bool, Short, Char and every other type land here and are not numbers.
    default:
        return false;
    }
}
