/*
 * Tests KHotKeyApplication's global hot keys on a live X display, with xdotool making the key
 * presses. Keyboard registers a sentinel Ctrl+Shift+S and sends it after each combination, so a
 * test waits for the sentinel and then reads its own counter instead of sleeping. Other tests
 * check refused registrations: a key this client already holds, a code outside the key table, a
 * key held by another run of this program, a run on the offscreen platform, and the case-sensitive
 * key name table.
 */
#include "KHotKeyApplication.h"
#include "KHotKeyObject.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every hot key in these tests uses the same modifiers, Control plus Shift.
constexpr quint32 kCtrlShift = KHotKeyApplication::ControlKeyMask | KHotKeyApplication::ShiftKeyMask;
// Codes from the name table at the end of this file: A, S, D, F and G.
constexpr quint32 kCodeA = 0, kCodeS = 1, kCodeD = 2, kCodeF = 3, kCodeG = 5;

class Counter : public QObject, public KHotKeyObject {
public:
    // Counts each delivery of a pressed hot key to this object.
    void handleHotKey() override { ++presses; }
    int presses = 0;
};

void xdotool(const QStringList &arguments)
{
    // An ASSERT in a void helper only returns from the helper, but the failure is recorded for the
    // calling test; a tool that cannot start gives a negative result and fails too.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
}

// Presses the combination, then the sentinel Ctrl+Shift+S; X delivers in
// order, so once the sentinel has arrived every press before it has too.
struct Keyboard {
    explicit Keyboard(KHotKeyApplication &hotKeys)
        : hotKeys(hotKeys), ref(hotKeys.registerHotKey(&sentinel, kCodeS, kCtrlShift))
    {
    }
    // Unregisters the sentinel so a later test's KHotKeyApplication can register Ctrl+Shift+S
    // again.
    ~Keyboard() { hotKeys.unregisterHotKey(ref); }

    void press(const QString &combination)
    {
        // The sentinel count this press must reach, one more than now.
        const int expected = sentinel.presses + 1;
        xdotool({"key", combination});
        xdotool({"key", "ctrl+shift+s"});
        // Waits up to 60 seconds for the sentinel's delivery.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sentinel.presses >= expected; }, 60000));
        // Exactly one more: a repeated delivery of the sentinel fails here.
        ASSERT_EQ(sentinel.presses, expected);
    }

    KHotKeyApplication &hotKeys;
    Counter sentinel;
    const KHotKeyApplication::HotKey *ref;
};

TEST(KHotKeyApplication, PressReachesTargetOnceAlsoWithNumLock)
{
    KHotKeyApplication hotKeys;
    Keyboard keyboard(hotKeys);
    ASSERT_NE(keyboard.ref, nullptr);
    Counter target;
    const auto *ref = hotKeys.registerHotKey(&target, kCodeA, kCtrlShift);
    ASSERT_NE(ref, nullptr);

    keyboard.press("ctrl+shift+a");
    EXPECT_EQ(target.presses, 1);

    // The second press is made with Num Lock toggled on and must still reach the target once; Num
    // Lock is toggled back afterwards.
    xdotool({"key", "Num_Lock"});
    keyboard.press("ctrl+shift+a");
    xdotool({"key", "Num_Lock"});
    EXPECT_EQ(target.presses, 2);

    // After unregistering, the press still lets the sentinel through but the target's count stays
    // at 2.
    hotKeys.unregisterHotKey(ref);
    keyboard.press("ctrl+shift+a");
    EXPECT_EQ(target.presses, 2);
}

TEST(KHotKeyApplication, TargetThatIsNoHotKeyObjectIsIgnored)
{
    KHotKeyApplication hotKeys;
    Keyboard keyboard(hotKeys);
    QObject plain;
    // A plain QObject can be registered; its presses are dropped, and the test passes when the
    // sentinel still arrives after one.
    const auto *ref = hotKeys.registerHotKey(&plain, kCodeD, kCtrlShift);
    ASSERT_NE(ref, nullptr);
    keyboard.press("ctrl+shift+d"); // the sentinel still arrives after it
    hotKeys.unregisterHotKey(ref);
}

TEST(KHotKeyApplication, RegistrationsGetConsecutiveNumbersAndAHeldKeyIsRefused)
{
    KHotKeyApplication hotKeys;
    Counter target;
    const auto *first = hotKeys.registerHotKey(&target, kCodeF, kCtrlShift);
    const auto *second = hotKeys.registerHotKey(&target, kCodeG, kCtrlShift);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->signature, KHotKeyApplication::signature);
    // Each registration takes the next number after the previous one.
    EXPECT_EQ(second->number, first->number + 1);

    // The same code and modifiers a second time give null.
    EXPECT_EQ(hotKeys.registerHotKey(&target, kCodeF, kCtrlShift), nullptr);
    EXPECT_EQ(hotKeys.registerHotKey(&target, 99, kCtrlShift), nullptr); // not in the key table
}

TEST(KHotKeyApplication, KeyHeldByAnotherClientGivesNull)
{
    QProcess holder;
    // Another run of this test program registers code 6 and prints "held" once it has it; the
    // registration below is only tried after that line.
    holder.start(QCoreApplication::applicationFilePath(), {"--hold-hot-key"});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    KHotKeyApplication hotKeys;
    Counter target;
    EXPECT_EQ(hotKeys.registerHotKey(&target, 6, kCtrlShift), nullptr);

    // Closes the child's input, then waits for it to end; once it has, the same registration
    // succeeds.
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(20000));
    EXPECT_NE(hotKeys.registerHotKey(&target, 6, kCtrlShift), nullptr); // free again
}

TEST(KHotKeyApplication, RegistrationUnderOffscreenGivesNull)
{
    QProcess offscreen;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child runs on the offscreen platform and prints its registration result, which must be
    // null.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    offscreen.setProcessEnvironment(environment);
    offscreen.start(QCoreApplication::applicationFilePath(), {"--register-once"});
    ASSERT_TRUE(offscreen.waitForFinished(20000));
    EXPECT_EQ(offscreen.readAllStandardOutput().trimmed(), "null");
}

TEST(KHotKeyApplication, KeyNameTableIsCaseSensitive)
{
    // Each named row must map to its code and back; lowercase, empty, two-letter and function-key
    // names must map to nothing.
    const struct {
        const char *name;
        int code; // -1: not in the table
    } table[] = {
        {"0", 29}, {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23}, {"6", 22}, {"7", 26}, {"8", 28},
        {"9", 25}, {"A", 0},  {"B", 11}, {"C", 8},  {"D", 2},  {"E", 14}, {"F", 3},  {"G", 5},  {"H", 4},
        {"I", 34}, {"J", 38}, {"K", 40}, {"L", 37}, {"M", 46}, {"N", 45}, {"O", 31}, {"P", 35}, {"Q", 12},
        {"R", 15}, {"S", 1},  {"T", 17}, {"U", 32}, {"V", 9},  {"W", 13}, {"X", 7},  {"Y", 16}, {"Z", 6},
        {"a", -1}, {"z", -1}, {"", -1},  {"AB", -1}, {"F1", -1},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        const std::optional<quint16> code = BriselKeyCodeOfString(QString::fromLatin1(row.name));
        if (row.code < 0) {
            EXPECT_FALSE(code);
            continue;
        }
        EXPECT_EQ(code, quint16(row.code));
        EXPECT_EQ(BriselStringOfKeyCode(quint32(row.code)), QString::fromLatin1(row.name));
    }
    // Code 10 falls between table entries and 0x10000 lies past every code in the table; neither
    // has a name.
    EXPECT_FALSE(BriselStringOfKeyCode(10));
    EXPECT_FALSE(BriselStringOfKeyCode(0x10000));
}

} // namespace
