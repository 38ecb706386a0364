#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Plain delimited text: rows split at the data's line break, fields at the
// delimiter, with no quoting or escaping. A final line break gives a last row
// with one empty field. Since nothing is quoted, a field may not contain the
// delimiter or a line break: rows with such a field are refused when writing
// (the result is null) instead of being written as text that reads back as
// other fields.
//
// A class operation whose name an instance operation already takes is
// prefixed with "class".
class KCSVTool
{
public:
    using Rows = QList<QStringList>;

    // Files are read whole up to this size; a larger file is not read.
    static constexpr qint64 maxFileSize = 256 * 1024 * 1024;

    // Null when the file cannot be read.
    static std::optional<Rows> classReadCSVFile(const QString& path, const QString& delimiter);
    // Any bytes give rows: text of no detected encoding is read as UTF-8.
    static Rows classReadCSVData(const QByteArray& data, const QString& delimiter);
    // Rows written with "\n"; null when a row cannot be written.
    static QString CSVStringWithArray(const Rows& rows, const QString& delimiter);

    // The same reads, remembering the data's line break and encoding.
    std::optional<Rows> readCSVFile(const QString& path, const QString& delimiter);
    Rows readCSVData(const QByteArray& data, const QString& delimiter);
    // Rows written with the remembered line break, in the remembered
    // encoding (UTF-8 and "\n" before any read); null when a row cannot be
    // written or a character has no form in that encoding.
    QByteArray CSVDataWithArray(const Rows& rows, const QString& delimiter) const;

    int encoding() const { return mEncoding; }
    QString returnCode() const { return mReturnCode; }

private:
    int mEncoding = 4;                  // UTF-8
    QString mReturnCode = QStringLiteral("\n");
};
