/*
 * Tests KObject's property observation and user-defaults helpers against a small QObject whose
 * cIs3Pane and cFontSize properties have change signals and whose cName has none. The observation
 * tests register one callback for several keys, record each call's key, change map and context,
 * and check what is reported and when it stops. The defaults tests seed a UserDefaults file kept
 * in a fresh QTemporaryDir per test, then check which value reaches the window or the store.
 */
#include "KObject.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Only the two properties with a NOTIFY signal can be observed; the setters emit only on a real
// change, so setting the current value again reports nothing.
class Window : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool cIs3Pane READ is3Pane WRITE setIs3Pane NOTIFY is3PaneChanged)
    Q_PROPERTY(int cFontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QString cName READ name WRITE setName)

public:
    bool is3Pane() const { return mIs3Pane; }
    void setIs3Pane(bool v)
    {
        if (v != mIs3Pane) {
            mIs3Pane = v;
            emit is3PaneChanged();
        }
    }
    int fontSize() const { return mFontSize; }
    void setFontSize(int v)
    {
        if (v != mFontSize) {
            mFontSize = v;
            // Unlike is3PaneChanged this signal carries the value, yet both keys are expected to
            // give a change map of the same shape.
            emit fontSizeChanged(v);
        }
    }
    QString name() const { return mName; }
    void setName(const QString &v) { mName = v; }

signals:
    void is3PaneChanged();
    void fontSizeChanged(int);

private:
    bool mIs3Pane = false;
    int mFontSize = 12;
    // A value no defaults entry supplies, so the defaults test can see the property was never
    // written.
    QString mName = QStringLiteral("untouched");
};

// One recorded callback: the key, its change map and the context pointer given back.
struct Seen {
    QString key;
    QVariantMap change;
    void *context;
};

class KObjectTest : public ::testing::Test {
protected:
    // Declared before mDefaults because members are built in declaration order, so the directory
    // exists when the plist path is taken from it.
    QTemporaryDir mDir;
    UserDefaults mDefaults{mDir.filePath("Defaults.plist")};
};

} // namespace

TEST_F(KObjectTest, ObservesSeveralKeysWithOneRegistration)
{
    Window window;
    QList<Seen> seen;
    int context = 0;
    {
        // The observer lives only in this block; destroying it must end the observation.
        QObject observer;
        // One call covers four keys, and the result counts only the ones actually observed.
        const int observed = KObject::addObserver(
            &window, &observer, {"cIs3Pane", "cFontSize", "cName", "noSuchKey"},
            KObject::ObservingNew | KObject::ObservingOld, &context,
            [&](const QString &key, QObject *object, const QVariantMap &change, void *ctx) {
                EXPECT_EQ(object, &window);
                seen.append({key, change, ctx});
            });
        EXPECT_EQ(observed, 2); // cName has no change signal, noSuchKey is no property

        window.setIs3Pane(true);
        window.setFontSize(14);
        window.setName("changed"); // not observable
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen[0].key, "cIs3Pane");
        // Both ObservingNew and ObservingOld were asked for, so the map holds "new" and "old";
        // "old" is false, the member's initial value.
        EXPECT_EQ(seen[0].change, (QVariantMap{{"kind", 1}, {"new", true}, {"old", false}}));
        EXPECT_EQ(seen[0].context, &context);
        EXPECT_EQ(seen[1].key, "cFontSize");
        EXPECT_EQ(seen[1].change, (QVariantMap{{"kind", 1}, {"new", 14}, {"old", 12}}));
    }
    window.setFontSize(16); // the observer is gone, and so is its observation
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(KObjectTest, InitialOptionReportsAtOnce)
{
    Window window;
    QObject observer;
    QStringList keys;
    // With ObservingInitial the current value, 12, is reported during addObserver, before any
    // setter runs.
    KObject::addObserver(&window, &observer, {"cFontSize"}, KObject::ObservingInitial | KObject::ObservingNew,
                         nullptr, [&](const QString &key, QObject *, const QVariantMap &change, void *) {
                             keys << key + "=" + change.value("new").toString();
                         });
    EXPECT_EQ(keys, QStringList{"cFontSize=12"});
}

TEST_F(KObjectTest, ObservedObjectGoingFirstIsSafe)
{
    auto window = std::make_unique<Window>();
    QObject observer;
    int calls = 0;
    KObject::addObserver(window.get(), &observer, {"cFontSize"}, KObject::ObservingNew, nullptr,
                         [&](const QString &, QObject *, const QVariantMap &, void *) { ++calls; });
    window->setFontSize(1);
    // The observed window is destroyed while the observer still lives; nothing may crash and no
    // further call may arrive.
    window.reset();
    EXPECT_EQ(calls, 1);
}

TEST_F(KObjectTest, LoadAndSetUserDefaults)
{
    mDefaults.setValue("cFontSize", 18);
    Window window;
    // cFontSize has 18 in the store and 10 here; cIs3Pane exists only here; cName has a null value
    // here and nothing in the store.
    KObject::loadAndSetUserDefaults(&window, {{"cFontSize", 10}, {"cIs3Pane", true}, {"cName", QVariant()}}, mDefaults);
    EXPECT_EQ(window.fontSize(), 18);  // user defaults win
    EXPECT_TRUE(window.is3Pane());     // else the dictionary's value
    EXPECT_EQ(window.name(), "untouched"); // neither holds a value: left alone
}

TEST_F(KObjectTest, SetupUserDefaultsWritesOnlyMissingKeys)
{
    mDefaults.setValue("cFontSize", 18);
    // Only keys missing from the store are written, so cFontSize keeps 18 while cIs3Pane is added.
    KObject::setupUserDefaults({{"cFontSize", 10}, {"cIs3Pane", true}}, mDefaults);
    EXPECT_EQ(mDefaults.value("cFontSize"), QVariant(18));
    EXPECT_TRUE(mDefaults.contains("cIs3Pane"));
    // A second object reading the same file shows the new key reached the file, not only memory.
    UserDefaults reloaded(mDefaults.fileName());
    EXPECT_EQ(reloaded.value("cIs3Pane"), QVariant(true)); // saved
}

#include "KObjectTest.moc"
