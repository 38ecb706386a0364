/*
 * Checks the typed readers of UserDefaultForKey.h against values written straight into the
 * standard user defaults. Each case writes a value or removes the key, reads it back through one
 * reader and then removes the key, so no case leaves a value behind for the next case or for other
 * tests.
 */
#include "MivoraKeys.h"
#include "UserDefaultForKey.h"
#include "UserDefaults.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The table shows how a stored value is converted. A string such as "7" and a boolean are not
// numbers, so they read as the fallback. A fraction is dropped, so 2.9 reads as 2. NaN reads as 0,
// and infinity reads as the top of the range, 3650. For cTransferTimeout, 0 and -5 read as its
// fallback 30, just as an unset key does.
TEST(UserDefaultForKey, NumbersFallBackWhenUnsetOrNotNumbersAndStayInRange)
{
    const struct {
        QString key;
        QVariant stored; // invalid: unset
        qint64 expected;
    } cases[] = {
        {cMaxConnection, {}, 0},
        {cMaxConnection, 3, 3},
        {cMaxConnection, -4, 0},
        {cMaxConnection, 1000, 15},
        {cMaxConnection, "7", 0},
        {cMaxConnection, 2.9, 2},
        {cHistoryDays, -1, 0},
        {cHistoryDays, 30, 30},
        {cHistoryDays, std::numeric_limits<double>::quiet_NaN(), 0},
        {cHistoryDays, std::numeric_limits<double>::infinity(), 3650},
        {cAutoReload, qlonglong(-9000000000LL), 0},
        {cAutoReload, 4, 4},
        {cAutoReload, true, 0},
        {cTransferTimeout, {}, 30},
        {cTransferTimeout, 0, 30},
        {cTransferTimeout, -5, 30},
        {cTransferTimeout, 90, 90},
        {cTransferTimeout, qulonglong(std::numeric_limits<quint64>::max()), 3600},
        {SearchIndex, 7, 1},
        {"someOtherKey", -12, -12},
    };
    UserDefaults &defaults = UserDefaults::standard();
    for (const auto &c : cases) {
        // An invalid variant in the table stands for an unset key, so the key is removed rather
        // than stored.
        if (c.stored.isValid())
            defaults.setValue(c.key, c.stored);
        else
            defaults.remove(c.key);
        EXPECT_EQ(UserDefaultIntegerForKey(c.key), c.expected)
            << c.key.toStdString() << " = " << c.stored.toString().toStdString();
        defaults.remove(c.key);
    }
}

TEST(UserDefaultForKey, ValuesAsStoredAndTypedReads)
{
    UserDefaults &defaults = UserDefaults::standard();
    EXPECT_FALSE(UserDefaultForKey(cUseSync).isValid());
    EXPECT_FALSE(UserDefaultBoolForKey(cUseSync));
    // Only a stored boolean or a nonzero number reads true. The string "YES" is not taken as a
    // boolean and reads false.
    for (const auto &[stored, expected] : {std::pair{QVariant(true), true}, {QVariant(false), false},
                                           {QVariant(1), true}, {QVariant("YES"), false}}) {
        defaults.setValue(cUseSync, stored);
        EXPECT_EQ(UserDefaultForKey(cUseSync), stored);
        EXPECT_EQ(UserDefaultBoolForKey(cUseSync), expected) << stored.toString().toStdString();
    }
    defaults.remove(cUseSync);

    EXPECT_TRUE(UserDefaultStringForKey(cUserName).isNull());
    // A number stored under a string key reads as a null string, not as its digits.
    defaults.setValue(cUserName, 12);
    EXPECT_TRUE(UserDefaultStringForKey(cUserName).isNull());
    defaults.setValue(cUserName, "me");
    EXPECT_EQ(UserDefaultStringForKey(cUserName), "me");
    defaults.remove(cUserName);
}

} // namespace
