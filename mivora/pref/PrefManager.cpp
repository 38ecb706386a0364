/*
 * Loads an optional preferences window from a plug-in bundle in the PlugIns folder, and makes sure
 * it offers the invokable methods it needs before starting it with the panes folder and a fixed
 * pane order. If any step fails, mPanel stays null and the show calls do nothing. setup() and
 * finalize() form a pair guarded by mObserving: they subscribe to and drop the menu-action
 * notification and the defaults' change signal. The class also keeps the last seen value of each
 * key registered with addObserveKey, and posts a notification when one of those values changes.
 */
#include "PrefManager.h"

#include "Log.h"
#include "MivoraNotifications.h"
#include "UserDefaultForKey.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QPluginLoader>

namespace {

const char *const kBundleName = "Optiloom.bundle";

// The plug-in library inside a bundle folder: the file named after the
// bundle, with or without the "lib" prefix.
QString BundleLibrary(const QString &bundlePath)
{
    const QDir bundle(bundlePath);
    // For "Optiloom.bundle" the name is "Optiloom", so both "Optiloom" and "libOptiloom" library
    // files match, and the first match in name order is used.
    const QString name = QFileInfo(bundlePath).completeBaseName();
    for (const QFileInfo &file : bundle.entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
        const QString base = file.completeBaseName();
        if ((base == name || base == QStringLiteral("lib") + name) && QLibrary::isLibrary(file.fileName()))
            return file.absoluteFilePath();
    }
    return {};
}

bool HasMethod(QObject *object, const char *signature)
{
    // Normalizing the signature lets spacing variants match the stored form; indexOfMethod gives
    // -1 when the method is absent.
    return object->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature).constData()) >= 0;
}

} // namespace

QString PrefManager::defaultPlugInsPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("PlugIns"));
}

QString PrefManager::defaultPanesPath()
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("PreferencePanes")));
}

PrefManager::PrefManager(QObject *parent) : PrefManager(defaultPlugInsPath(), defaultPanesPath(), parent) {}

PrefManager::PrefManager(const QString &plugInsPath, const QString &panesPath, QObject *parent)
    : QObject(parent), mActionDic({{MenuAction::ShowPreferences, &PrefManager::doShowPreference}})
{
    loadPanel(plugInsPath, panesPath);
}

PrefManager::~PrefManager()
{
    finalize();
    // The window object belongs to the plug-in; the library stays loaded to
    // the end of the process, so nothing of it runs code that is gone.
}

void PrefManager::loadPanel(const QString &plugInsPath, const QString &panesPath)
{
    const QString bundlePath = QDir(plugInsPath).filePath(QString::fromLatin1(kBundleName));
    // A missing bundle is a normal case and is not logged; the later failures are logged.
    if (!QFileInfo(bundlePath).isDir())
        return;
    const QString library = BundleLibrary(bundlePath);
    if (library.isEmpty()) {
        Log::write("Preference bundle %@ has no plug-in", bundlePath);
        return;
    }
    mLoader = std::make_unique<QPluginLoader>(library);
    QObject *instance = mLoader->instance();
    if (!instance) {
        Log::write("Preference bundle %@ cannot be loaded: %@", library, mLoader->errorString());
        return;
    }
    // All three methods are required, because initialization and both show calls invoke them by
    // name.
    if (!HasMethod(instance, "initWithPanePath(QString,QString,QStringList)")
        || !HasMethod(instance, "showPanel(QObject*)") || !HasMethod(instance, "showPanel(QObject*,QString)")) {
        Log::write("Preference bundle %@ is not a preference window", library);
        return;
    }
    // Pane identifiers are the bundles' own names, never translated: a
    // translated order would match no pane in any other language.
    const QStringList order{QStringLiteral("General"), QStringLiteral("Viewer"), QStringLiteral("Synchronize"),
                            QStringLiteral("Web"), QStringLiteral("Snipvane")};
    bool initialized = false;
    // A direct call runs at once, so the bool result is ready here; called is false when the
    // invocation itself fails.
    const bool called = QMetaObject::invokeMethod(instance, "initWithPanePath", Qt::DirectConnection,
                                                  Q_RETURN_ARG(bool, initialized), Q_ARG(QString, panesPath),
                                                  Q_ARG(QString, QStringLiteral("prefPane")), Q_ARG(QStringList, order));
    if (!called || !initialized) {
        Log::write("Preference bundle %@ did not start", library);
        return;
    }
    mPanel = instance;
}

void PrefManager::setup()
{
    // A repeated setup() would register the observer and the connection twice, so it returns
    // early.
    if (mObserving)
        return;
    mObserving = true;
    NotificationCenter::defaultCenter().addObserver(
        this, [this](const Notification &n) { prefMenuAction(n); }, MVMenuActionNotification);
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, &PrefManager::userDefaultsChanged);
}

void PrefManager::finalize()
{
    if (!mObserving)
        return;
    mObserving = false;
    NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, &PrefManager::userDefaultsChanged);
}

void PrefManager::showPrefPanelWithIdentifier(const QString &identifier)
{
    if (mPanel) {
        QMetaObject::invokeMethod(mPanel, "showPanel", Qt::DirectConnection, Q_ARG(QObject *, this),
                                  Q_ARG(QString, identifier));
    }
}

void PrefManager::doShowPreference(MenuActionType)
{
    if (mPanel)
        QMetaObject::invokeMethod(mPanel, "showPanel", Qt::DirectConnection, Q_ARG(QObject *, this));
}

void PrefManager::addObserveKey(const QString &key)
{
    const QVariant value = UserDefaultForKey(key);
    // An unset key is stored as an empty string, which becomes the baseline userDefaultsChanged
    // compares against.
    mUserDefaultsObjects.insert(key, value.isValid() ? value : QVariant(QString()));
}

void PrefManager::prefMenuAction(const Notification &notification)
{
    mActionDic.perform(this, notification);
}

// A key whose value went away posts nothing and keeps what was last seen;
// the first value a key that was unset gets differs from "" and is posted.
void PrefManager::userDefaultsChanged()
{
    // Iterates over a copy of the keys, because the loop writes new values into the same map.
    const QStringList keys = mUserDefaultsObjects.keys();
    for (const QString &key : keys) {
        const QVariant value = UserDefaultForKey(key);
        // Skipping unchanged values means one defaults change posts only for the keys whose values
        // actually differ.
        if (!value.isValid() || value == mUserDefaultsObjects.value(key))
            continue;
        mUserDefaultsObjects.insert(key, value);
        PostMVNotification(MVUserDefaultsDidChangeNotification, this, key);
    }
}
