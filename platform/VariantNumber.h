#pragma once

#include <QVariant>

// Whether a value read back from a store or the user defaults is a number:
// any integer or real type. Booleans are not numbers here; a caller that
// lets a flag stand for 0 or 1 says so itself.
namespace VariantNumber {

bool isNumber(const QVariant& value);

} // namespace VariantNumber
