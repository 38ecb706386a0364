#pragma once

#include <QString>
#include <QVariant>

// The value stored under the key in the standard user defaults (or the one
// registered for it), else an invalid QVariant.
QVariant UserDefaultForKey(const QString &key);

// The value as a boolean: a stored boolean, or a number other than 0; NO
// when unset or of any other type.
bool UserDefaultBoolForKey(const QString &key);

// The value as an integer: the key's fallback when unset or not a number,
// and a number outside the key's range is brought into it. Ranges:
//   cAutoReload 0..48 (a day), cMaxConnection 0..15, cHistoryDays 0..3650,
//   SearchIndex 0..1, cTransferTimeout 1..3600 where 0 or less means unset
//   (30); any other key is not clamped and falls back to 0.
qint64 UserDefaultIntegerForKey(const QString &key);

// The range UserDefaultIntegerForKey brings the key's value into; the
// preference panes write only values inside it. A key without a range gives
// the whole qint64 range.
struct UserDefaultIntegerRange {
    qint64 min;
    qint64 max;
};
UserDefaultIntegerRange UserDefaultIntegerRangeForKey(const QString &key);

// The value as text: a stored string, else a null string.
QString UserDefaultStringForKey(const QString &key);
