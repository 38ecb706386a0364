#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QString>
#include <QVariant>

// The font settings of the web panes, kept in the user defaults per
// preference identifier ("Mivora_Pane3", "Mivora_Pane2"): the keys are the
// identifier followed by the setting's name. The family is a text, the size
// an integer in pixels within kMinFontSize..kMaxFontSize; anything else
// counts as unset. Unset, the panes use the desktop's font family at
// kDefaultFontSize: the preference pane shows that, and the panes draw it.
namespace WebPreferences {

inline constexpr int kMinFontSize = 6;
inline constexpr int kMaxFontSize = 72;
inline constexpr int kDefaultFontSize = 16;

inline QString defaultStandardFont()
{
    return QGuiApplication::font().family();
}

// The family and the size in effect for the values stored under the keys
// below (invalid when nothing is stored).
inline QString standardFont(const QVariant &stored)
{
    const bool set = stored.typeId() == QMetaType::QString && !stored.toString().isEmpty();
    return set ? stored.toString() : defaultStandardFont();
}

inline int defaultFontSize(const QVariant &stored)
{
    const bool integral = stored.typeId() == QMetaType::Int || stored.typeId() == QMetaType::LongLong;
    const qlonglong pixels = stored.toLongLong();
    return integral && pixels >= kMinFontSize && pixels <= kMaxFontSize ? static_cast<int>(pixels) : kDefaultFontSize;
}

inline QString standardFontKey(const QString &identifier)
{
    return identifier + QStringLiteral("WebKitStandardFont");
}

inline QString defaultFontSizeKey(const QString &identifier)
{
    return identifier + QStringLiteral("WebKitDefaultFontSize");
}

} // namespace WebPreferences
