#pragma once

#include <QString>

// The font settings of the web panes, kept in the user defaults per
// preference identifier ("Mivora_Pane3", "Mivora_Pane2"): the keys are the
// identifier followed by the setting's name. The family is a text, the size
// an integer in pixels within kMinFontSize..kMaxFontSize; anything else
// counts as unset.
namespace WebPreferences {

inline constexpr int kMinFontSize = 6;
inline constexpr int kMaxFontSize = 72;

inline QString standardFontKey(const QString &identifier)
{
    return identifier + QStringLiteral("WebKitStandardFont");
}

inline QString defaultFontSizeKey(const QString &identifier)
{
    return identifier + QStringLiteral("WebKitDefaultFontSize");
}

} // namespace WebPreferences
