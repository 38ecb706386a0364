#pragma once

#include <QString>

// The main-window component's interface. (The component class itself is
// RSSViewer; C++ cannot give the interface the same name.)
class RSSViewerProtocol {
public:
    virtual ~RSSViewerProtocol() = default;

    // Loads every feed of the subscription tree.
    virtual void reloadAll() = 0;
    // Reads the subscription tree file again.
    virtual void reloadTreeData() = 0;
    // Reads the subscription tree from another tree file; a missing file
    // leaves the tree as it is.
    virtual void reloadTreeDataFromFile(const QString &path) = 0;
    // Writes the subscription tree file.
    virtual void writeTreeData() = 0;
    // Brings the main window to the front, out of the dock or task bar when
    // it was minimised.
    virtual void showWindow() = 0;
};
