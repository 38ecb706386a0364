#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QVariant>

// The entry table's value transformers: each turns one row value into what
// a column shows. None transforms back.

// A read status: red for 1 (unread), orange for -1, black for anything else.
QColor ReadStatusTransformer(const QVariant &readStatus);
// A flag: the "flag" image when the value is a true boolean or number; a
// null icon otherwise.
QIcon FlagTransformer(const QVariant &flag);
// A feed URL: the feed's short title from the shared feed information.
QString FeedTitleTransformer(const QVariant &rdfUri);
// A feed URL: the feed's site icon from the shared feed information.
QIcon FeedIconTransformer(const QVariant &rdfUri);
