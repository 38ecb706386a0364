#pragma once

#include "KOutlineDataSourceDelegate.h"

#include <QString>
#include <QStringList>

#include <memory>

class KTree;

// Trees written as text: "A(a1 a2) B() leaf" is a folder A with two leaves,
// an empty folder B and a leaf; each name is the node's "title".
std::unique_ptr<KTree> treeFromText(const QString &text);
// The same text of a tree's children; a node without a title shows its
// "rdf_uri" as "uri:<value>".
QString textOfTree(const KTree *root);
// The occurrence-th node (from 0, depth first) with the title.
KTree *findNode(const KTree *root, const QString &title, int occurrence = 0);
QString titleOf(const KTree *node);

// A delegate that writes down its hooks ("remove:a1", "drop:a1",
// "drop:x(external)") and, when given titles, answers a foreign drop with
// new leaves of those titles.
class RecordingDelegate : public KOutlineDataSourceDelegate {
public:
    std::optional<std::vector<std::unique_ptr<KTree>>> outlineDataSourceShouldAcceptDrop(
        const KDraggingInfo &info) override;
    void outlineDataSourceWillRemoveFromParent(KTree *node) override;
    void outlineDataSourceDidDrop(KTree *node, bool fromExternal) override;

    QStringList answer;
    bool answers = false;
    QStringList hooks;
};

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
