#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// XML property lists to and from QVariant.
//
// Types: dict <-> QVariantMap (QVariantHash is written sorted, like a map),
// array <-> QVariantList (QStringList is written as an array of strings),
// string <-> QString, integer <-> qint64 (quint64 above the signed range),
// real <-> double (float is written as real), true/false <-> bool,
// date <-> QDateTime in UTC (milliseconds kept when not zero),
// data <-> QByteArray.
//
// Reading is strict: one value under one <plist> root, keys before values,
// no duplicate keys, no stray text, no entity declarations, and the nesting
// depth, the input size and the number of values are capped. Every failure gives an error
// text and an invalid QVariant; a property list cannot hold a null value, so
// an invalid result always means an error.
namespace PropertyList {

struct Limits {
    // Containers (dict or array) nested inside each other, the outermost
    // counting 1. Writing refuses the same depths so that what we write we
    // can always read back.
    int maxDepth = 256;
    qint64 maxBytes = 64 * 1024 * 1024;
    // Values of every kind (containers included, keys not): a list of a few
    // bytes per value would otherwise grow tenfold in memory. Writing
    // refuses more as well.
    qint64 maxValues = 1000000;
};

// The XML text of the value, or an empty array (and the reason in *error)
// when the value holds a type a property list cannot carry, a null value,
// text XML cannot carry, or nesting deeper than limits.maxDepth.
QByteArray write(const QVariant &value, QString *error = nullptr, const Limits &limits = {});

// Writes the value's XML text to the file through SaveFile: on any failure
// (the value or the write) the old file stays as it was, no temporary file
// is left and *error gives the reason, the system's own for a failed write.
bool save(const QString &path, const QVariant &value, QString *error = nullptr, const Limits &limits = {});

// The value read from XML property-list text, or an invalid QVariant (and
// the reason, with line and column, in *error).
QVariant read(const QByteArray &xml, QString *error = nullptr, const Limits &limits = {});

} // namespace PropertyList
