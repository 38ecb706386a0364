#pragma once

#include "GlobalHotKey.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The key code of a key name of the standard keyboard table ("A" to "Z",
// "0" to "9", case-sensitive), or nothing for another name.
std::optional<quint16> BriselKeyCodeOfString(const QString &name);
// The name of a key code of the table, or nothing.
std::optional<QString> BriselStringOfKeyCode(quint32 keyCode);

// System-wide hot keys. Each registered combination sends every press to its
// target's KHotKeyObject::handleHotKey(); a target that is no KHotKeyObject,
// or that has been destroyed, is ignored. Not an application class: the
// program keeps its QApplication and creates one of these beside it.
//
// Hot keys exist only on X11; elsewhere, and whenever the X server refuses a
// combination (another program holds it), registration gives null.
//
// Main thread only.
class KHotKeyApplication : public QObject {
    Q_OBJECT

public:
    // Modifier flags of key events.
    enum ModifierFlag : quint32 {
        ShiftKeyMask = 1u << 17,
        ControlKeyMask = 1u << 18,
        AlternateKeyMask = 1u << 19,
        CommandKeyMask = 1u << 20,
    };

    // A registered hot key's reference and identifier.
    struct HotKey {
        quint32 signature; // 'HtKe'
        quint32 number;
    };
    static constexpr quint32 signature = (quint32('H') << 24) | (quint32('t') << 16) | (quint32('K') << 8) | 'e';

    explicit KHotKeyApplication(QObject *parent = nullptr);
    ~KHotKeyApplication() override;

    // Registers the key code (of the key table) with the modifier flags;
    // other flags are dropped. Every call takes the next number, refused or
    // not. Null when the key is refused or not in the table.
    const HotKey *registerHotKey(QObject *target, quint32 keyCode, quint32 modifiers);
    // Unregisters the hot key and forgets its target.
    void unregisterHotKey(const HotKey *hotKey);

private:
    struct Registration {
        std::unique_ptr<HotKey> hotKey;
        QPointer<QObject> target;
        quint32 grab = 0;
    };
    void hotKeyPressed(quint32 grab);

    GlobalHotKey mHotKeys;
    std::vector<Registration> mRegistrations;
};
