/*
 * Reads user defaults and coerces them to the type a caller wants, clamping integers to per-key
 * ranges. Booleans also accept numbers, strings accept only strings, and an unreadable integer
 * falls back to its key's default.
 */
#include "UserDefaultForKey.h"

#include "MivoraKeys.h"
#include "UserDefaults.h"
#include "VariantNumber.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The bounds of an integer setting and the value given when it is absent; with nonPositiveIsUnset,
// zero and below also count as absent.
struct IntegerRange {
    qint64 fallback;
    qint64 min;
    qint64 max;
    bool nonPositiveIsUnset;
};

// Settings written by hand or by another version can hold anything; the
// readers must never see a negative count or period.
IntegerRange RangeOfKey(const QString &key)
{
    constexpr qint64 unbounded = std::numeric_limits<qint64>::max();
    if (key == cAutoReload)
        return {0, 0, 48, false};
    if (key == cMaxConnection)
        return {0, 0, 15, false};
    if (key == cHistoryDays)
        return {0, 0, 3650, false};
    if (key == SearchIndex)
        return {0, 0, 1, false};
    if (key == cTransferTimeout)
        return {30, 1, 3600, true};
    // Keys without an entry keep any qint64 value and default to 0.
    return {0, -unbounded, unbounded, false};
}

} // namespace

QVariant UserDefaultForKey(const QString &key)
{
    return UserDefaults::standard().value(key);
}

bool UserDefaultBoolForKey(const QString &key)
{
    const QVariant value = UserDefaultForKey(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Any nonzero number counts as true, so 0.5 is true.
    if (VariantNumber::isNumber(value))
        return value.toDouble() != 0.0;
    return false;
}

qint64 UserDefaultIntegerForKey(const QString &key)
{
    const IntegerRange range = RangeOfKey(key);
    const QVariant value = UserDefaultForKey(key);
    if (!VariantNumber::isNumber(value))
        return range.fallback;
    const double number = value.toDouble();
    if (std::isnan(number))
        return range.fallback;
    // For cTransferTimeout, a stored 0 or -5 gives 30, not the minimum 1.
    if (range.nonPositiveIsUnset && number <= 0)
        return range.fallback;
    // Comparing as double before converting keeps huge values from overflowing, so 1e30 for
    // cHistoryDays gives 3650.
    if (number <= double(range.min))
        return range.min;
    if (number >= double(range.max))
        return range.max;
    // Doubles are truncated toward zero (2.9 gives 2), while integer types are read directly and
    // keep precision beyond 2^53.
    const qint64 integer = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float
                               ? qint64(number)
                               : value.toLongLong();
    return std::clamp(integer, range.min, range.max);
}

UserDefaultIntegerRange UserDefaultIntegerRangeForKey(const QString &key)
{
    const IntegerRange range = RangeOfKey(key);
    return {range.min, range.max};
}

QString UserDefaultStringForKey(const QString &key)
{
    const QVariant value = UserDefaultForKey(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
