#pragma once

#include <QString>

// Posted (with no sender, or with the outline view) to make the outline's
// controller run its selection handling again, so that the panes show the
// current selection with fresh contents.
inline const QString NSOutlineViewSelectionDidChangeNotification =
    QStringLiteral("NSOutlineViewSelectionDidChangeNotification");
