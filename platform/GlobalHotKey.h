#pragma once

#include <QAbstractNativeEventFilter>
#include <QFlags>
#include <QHash>
#include <QObject>
#include <QString>

// System-wide hot keys: a passive key grab on the root window of the
// application's own X connection, so a key combination reaches this program
// whichever window has the focus. Each grab also covers the Caps Lock and
// Num Lock states of the combination. Presses are reported by activated().
//
// Only the X11 platform (Qt on xcb) has global hot keys; on any other
// platform (offscreen, Wayland) every grab is refused. This is the only code
// of the system that talks to X directly.
//
// Main thread only.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    enum Modifier : unsigned {
        NoModifier = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,   // X's Mod1
        Super = 8, // X's Mod4
    };
    Q_DECLARE_FLAGS(Modifiers, Modifier)

    explicit GlobalHotKey(QObject *parent = nullptr);
    // Gives back every grab still held.
    ~GlobalHotKey() override;

    // Whether the application runs on an X connection that can grab keys.
    static bool isAvailable();

    // Grabs the key with the given name (a single letter or digit, whatever
    // its case) and modifiers. Returns a handle above 0, or 0 when there is
    // no X connection, the name has no key on the keyboard, or the X server
    // refuses the grab (another client holds the combination); a refused
    // grab leaves nothing grabbed.
    quint32 grab(const QString &keyName, Modifiers modifiers);
    void ungrab(quint32 handle);

signals:
    void activated(quint32 handle);

protected:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        QList<quint8> keycodes;
        quint16 modifiers = 0; // the X modifier mask, lock states aside
    };
    void release(const Grab &grab) const;

    QHash<quint32, Grab> mGrabs;
    quint32 mNextHandle = 1;
    bool mFilterInstalled = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(GlobalHotKey::Modifiers)
