/*
 * Maps key names to key codes and back through one shared table, and turns key codes with modifier
 * flags into system-wide grabs. Each registration keeps an owned HotKey, its target and the grab
 * id from GlobalHotKey. A press arrives as a grab id through the activated signal and goes to the
 * matching registration's target. The counter that numbers hot keys is shared by every instance.
 */
#include "KHotKeyApplication.h"

#include "KHotKeyObject.h"
#include "Log.h"

#include <QHash>

#include <exception>
#include <utility>

namespace {

// The virtual key codes of a standard keyboard.
constexpr std::pair<const char *, quint16> sgKeyCodes[] = {
    {"0", 29}, {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23}, {"6", 22}, {"7", 26}, {"8", 28},
    {"9", 25}, {"A", 0},  {"B", 11}, {"C", 8},  {"D", 2},  {"E", 14}, {"F", 3},  {"G", 5},  {"H", 4},
    {"I", 34}, {"J", 38}, {"K", 40}, {"L", 37}, {"M", 46}, {"N", 45}, {"O", 31}, {"P", 35}, {"Q", 12},
    {"R", 15}, {"S", 1},  {"T", 17}, {"U", 32}, {"V", 9},  {"W", 13}, {"X", 7},  {"Y", 16}, {"Z", 6},
};

// The number of the next hot key, shared by every registration.
quint32 sID = 0;

} // namespace

std::optional<quint16> BriselKeyCodeOfString(const QString &name)
{
    // Built once on the first call and kept for the program's life; each lookup after that is one
    // hash probe.
    static const QHash<QString, quint16> codes = [] {
        QHash<QString, quint16> table;
        for (const auto &[key, code] : sgKeyCodes)
            table.insert(QString::fromLatin1(key), code);
        return table;
    }();
    auto found = codes.constFind(name);
    if (found == codes.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> BriselStringOfKeyCode(quint32 keyCode)
{
    static const QHash<quint32, QString> names = [] {
        QHash<quint32, QString> table;
        for (const auto &[key, code] : sgKeyCodes)
            table.insert(code, QString::fromLatin1(key));
        return table;
    }();
    auto found = names.constFind(keyCode);
    if (found == names.cend())
        return std::nullopt;
    return *found;
}

KHotKeyApplication::KHotKeyApplication(QObject *parent) : QObject(parent)
{
    // Every press of any grabbed combination arrives here as its grab id.
    QObject::connect(&mHotKeys, &GlobalHotKey::activated, this, &KHotKeyApplication::hotKeyPressed);
}

KHotKeyApplication::~KHotKeyApplication() = default;

const KHotKeyApplication::HotKey *KHotKeyApplication::registerHotKey(QObject *target, quint32 keyCode,
                                                                     quint32 modifiers)
{
    // The number is taken before any check, so a refused call still uses one up, and no two
    // registrations share a number, even across instances.
    const quint32 number = sID++;
    const std::optional<QString> name = BriselStringOfKeyCode(keyCode);
    if (!name)
        return nullptr;
    // Flags outside the four known masks are dropped; the command flag becomes Super.
    GlobalHotKey::Modifiers keys;
    if (modifiers & ShiftKeyMask)
        keys |= GlobalHotKey::Shift;
    if (modifiers & ControlKeyMask)
        keys |= GlobalHotKey::Control;
    if (modifiers & AlternateKeyMask)
        keys |= GlobalHotKey::Alt;
    if (modifiers & CommandKeyMask)
        keys |= GlobalHotKey::Super;
    const quint32 grab = mHotKeys.grab(*name, keys);
    // A grab id of zero marks a refused grab.
    if (grab == 0)
        return nullptr;
    // The HotKey lives on the heap, so the pointer handed out stays valid when the vector grows or
    // drops other entries.
    Registration registration{std::make_unique<HotKey>(HotKey{signature, number}), target, grab};
    const HotKey *hotKey = registration.hotKey.get();
    mRegistrations.push_back(std::move(registration));
    return hotKey;
}

void KHotKeyApplication::unregisterHotKey(const HotKey *hotKey)
{
    // A pointer that was never registered here, or was already unregistered, is ignored.
    for (auto it = mRegistrations.begin(); it != mRegistrations.end(); ++it) {
        if (it->hotKey.get() == hotKey) {
            mHotKeys.ungrab(it->grab);
            mRegistrations.erase(it);
            return;
        }
    }
}

void KHotKeyApplication::hotKeyPressed(quint32 grab)
{
    for (const Registration &registration : mRegistrations) {
        if (registration.grab != grab)
            continue;
        // The QPointer reads null once the target is destroyed, and the cast gives null for a
        // target that is no KHotKeyObject; either case ends the search without a call.
        auto *target = dynamic_cast<KHotKeyObject *>(registration.target.data());
        if (!target)
            return;
        // A press arrives from the event loop: nothing may escape into it.
        try {
            target->handleHotKey();
        } catch (const std::exception &exception) {
            Log::write("Exception! %@", exception.what());
        } catch (...) {
            Log::write("Exception! %@", "unknown");
        }
        return;
    }
}
