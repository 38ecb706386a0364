#include "GlobalHotKey.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSet>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace {

// Lock states that must not stop a hot key: Caps Lock and Num Lock (Mod2 on
// every common keyboard map).
constexpr quint16 kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr quint16 kModifierMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// The combinations this process holds. The X server lets a client grab its
// own combination again without an error, which would leave two hot keys on
// one grab; a second grab of a held combination is refused here instead.
QSet<quint32> sgHeld;

quint32 combination(quint8 keycode, quint16 modifiers)
{
    return (quint32(keycode) << 16) | modifiers;
}

xcb_connection_t *connection()
{
#if QT_CONFIG(xcb)
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
#else
    return nullptr;
#endif
}

// The grabs go on the root window of the connection's first screen, the one
// Qt's windows are on.
xcb_window_t rootWindow(xcb_connection_t *c)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

quint16 xModifiers(GlobalHotKey::Modifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & GlobalHotKey::Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & GlobalHotKey::Control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & GlobalHotKey::Alt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & GlobalHotKey::Super)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// The keysym of a one-character key name: letters and digits are their own
// Latin-1 codes, letters in lower case as the keyboard map lists them.
xcb_keysym_t keysymOfName(const QString &name)
{
    if (name.size() != 1)
        return XCB_NO_SYMBOL;
    const QChar c = name.front().toLower();
    if (!(c >= u'a' && c <= u'z') && !(c >= u'0' && c <= u'9'))
        return XCB_NO_SYMBOL;
    return c.unicode();
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent)
{
}

GlobalHotKey::~GlobalHotKey()
{
    for (const Grab &grab : std::as_const(mGrabs))
        release(grab);
    if (mFilterInstalled && QAbstractEventDispatcher::instance())
        QAbstractEventDispatcher::instance()->removeNativeEventFilter(this);
}

bool GlobalHotKey::isAvailable()
{
    return connection() != nullptr;
}

quint32 GlobalHotKey::grab(const QString &keyName, Modifiers modifiers)
{
    xcb_connection_t *c = connection();
    const xcb_keysym_t keysym = keysymOfName(keyName);
    if (!c || keysym == XCB_NO_SYMBOL)
        return 0;
    const xcb_window_t root = rootWindow(c);
    if (root == XCB_WINDOW_NONE)
        return 0;

    Grab grab;
    grab.modifiers = xModifiers(modifiers);
    {
        std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(c),
                                                                                   &xcb_key_symbols_free);
        if (!symbols)
            return 0;
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> keycodes(
            xcb_key_symbols_get_keycode(symbols.get(), keysym), &std::free);
        for (const xcb_keycode_t *k = keycodes.get(); k && *k != XCB_NO_SYMBOL; ++k) {
            if (!grab.keycodes.contains(*k))
                grab.keycodes.append(*k);
        }
    }
    if (grab.keycodes.isEmpty())
        return 0;
    for (const quint8 keycode : std::as_const(grab.keycodes)) {
        if (sgHeld.contains(combination(keycode, grab.modifiers)))
            return 0;
    }

    // Every variant is checked: the server refuses a grab that another
    // client holds, and then none of the variants may stay grabbed.
    bool refused = false;
    for (const quint8 keycode : std::as_const(grab.keycodes)) {
        for (const quint16 lock : kLockMasks) {
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(
                c, 0, root, grab.modifiers | lock, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
                std::free(error);
                refused = true;
            }
        }
    }
    if (refused) {
        release(grab);
        return 0;
    }
    for (const quint8 keycode : std::as_const(grab.keycodes))
        sgHeld.insert(combination(keycode, grab.modifiers));

    if (!mFilterInstalled && QAbstractEventDispatcher::instance()) {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
        mFilterInstalled = true;
    }
    const quint32 handle = mNextHandle++;
    mGrabs.insert(handle, grab);
    return handle;
}

void GlobalHotKey::ungrab(quint32 handle)
{
    auto found = mGrabs.find(handle);
    if (found == mGrabs.end())
        return;
    release(*found);
    mGrabs.erase(found);
}

// Ungrabbing a variant this client does not hold changes nothing, so a
// partly refused grab is released whole.
void GlobalHotKey::release(const Grab &grab) const
{
    xcb_connection_t *c = connection();
    for (const quint8 keycode : grab.keycodes)
        sgHeld.remove(combination(keycode, grab.modifiers));
    if (!c)
        return;
    const xcb_window_t root = rootWindow(c);
    for (const quint8 keycode : grab.keycodes) {
        for (const quint16 lock : kLockMasks)
            xcb_ungrab_key(c, keycode, root, grab.modifiers | lock);
    }
    xcb_flush(c);
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto *press = static_cast<const xcb_key_press_event_t *>(message);
    xcb_connection_t *c = connection();
    if (!c || press->event != rootWindow(c))
        return false;
    const quint16 modifiers = press->state & kModifierMask;
    for (auto it = mGrabs.cbegin(); it != mGrabs.cend(); ++it) {
        if (it->modifiers == modifiers && it->keycodes.contains(press->detail)) {
            emit activated(it.key());
            return true;
        }
    }
    return false;
}
