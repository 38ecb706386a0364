#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

class KTree;

// The reader's view of a subscription-tree node: its object is a dictionary
// of the keys below, and every part of the reader reads and writes them
// through these functions. A node with "rdf_uri" is a feed, a node with the
// folder flag a folder, the top-level node with "smart_list" the search node.
namespace MVTree {

inline const QString RdfUri = QStringLiteral("rdf_uri");           // text: the feed URL
inline const QString Uri = QStringLiteral("uri");                  // text: the feed's home page
inline const QString Title = QStringLiteral("title");              // text: the title column's value
inline const QString BaseTitle = QStringLiteral("base_title");     // text: channel title or folder name
inline const QString CustomTitle = QStringLiteral("custom_title"); // text: the user's own title
inline const QString ShortTitle = QStringLiteral("short_title");   // text: preferred short title
inline const QString UnreadCount = QStringLiteral("unread_count"); // number
inline const QString Loading = QStringLiteral("loading");          // number: FeedLoadState
inline const QString Expanded = QStringLiteral("expanded");        // boolean
inline const QString SmartList = QStringLiteral("smart_list");     // text: the search list's identifier
// Only in the tree file's dictionary form: the children.
inline const QString Child = QStringLiteral("child");

// The node's dictionary (empty for a node without one).
QVariantMap dictionary(const KTree *node);

// The value of the key in the node's dictionary; invalid when absent.
QVariant treeObjectForKey(const KTree *node, const QString &key);

// Sets the key in the node's dictionary. A null (invalid) value is refused:
// false, and the node is unchanged.
bool setTreeObject(KTree *node, const QVariant &value, const QString &key);

// Whether the node is a feed: it holds "rdf_uri".
bool isFeed(const KTree *node);

} // namespace MVTree
