/*
 * Reads delimited text by detecting its encoding, decoding it to a QString, then splitting at the
 * first line break found and at the delimiter. Writing joins the rows and encodes the text back.
 * The static reads discard the detected format. The instance reads store it in mEncoding and
 * mReturnCode, so CSVDataWithArray writes data back in the form it was read.
 */
#include "KCSVTool.h"

#include "KAutodetect.h"
#include "KData.h"
#include "KIconv.h"
#include "KString.h"

#include <QFile>
#include <QStringEncoder>

namespace {

struct Decoded {
    QString text;
    int encoding;
    QString returnCode;
};

// The line break of decoded text, by the rule of KData::detectReturnCode.
// It is looked for in the text rather than the bytes so that UTF-16 data,
// whose breaks are two bytes wide, splits at the right places.
QString returnCodeOf(const QString& text)
{
    // The first break found wins, so "a\r\nb\nc" gives "\r\n". Text without any break gets "\n".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            return QStringLiteral("\n");
        if (text[i] == u'\r')
            return i + 1 < text.size() && text[i + 1] == u'\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

Decoded decode(const QByteArray& data)
{
    int encoding = 0;
    QString text = KData::autoEncode(data, &encoding);
    // A null result means no encoding was accepted. UTF-8 is then recorded, so a later write
    // produces UTF-8.
    if (text.isNull()) {
        encoding = KEncoding::UTF8;
        text = QString::fromUtf8(data); // bad bytes become U+FFFD
    }
    return Decoded{text, encoding, returnCodeOf(text)};
}

KCSVTool::Rows split(const Decoded& decoded, const QString& delimiter)
{
    KCSVTool::Rows rows;
    for (const QString& line : KString::tokenize(decoded.text, decoded.returnCode))
        rows.append(KString::tokenize(line, delimiter));
    return rows;
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    // As with the entry file, the size is checked before and after the read, because the file can
    // change in between.
    if (!file.open(QIODevice::ReadOnly) || file.size() > KCSVTool::maxFileSize)
        return std::nullopt;
    QByteArray data = file.read(KCSVTool::maxFileSize + 1);
    if (data.size() > KCSVTool::maxFileSize || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

// The rows as text, or null when a field holds the delimiter or a line break
// (or several fields meet with no delimiter between them).
QString write(const KCSVTool::Rows& rows, const QString& delimiter, const QString& returnCode)
{
    // A non-null empty start means zero rows give an empty but non-null string, which differs from
    // the null failure result.
    QString text = QStringLiteral("");
    for (const QStringList& row : rows) {
        // With an empty delimiter, several fields would run together, so only rows of at most one
        // field can be written.
        if (delimiter.isEmpty() && row.size() > 1)
            return QString();
        for (const QString& field : row)
            if ((!delimiter.isEmpty() && field.contains(delimiter)) || field.contains(u'\r') || field.contains(u'\n'))
                return QString();
        text += row.join(delimiter);
        text += returnCode;
    }
    return text;
}

std::optional<QByteArray> encode(const QString& text, int encoding)
{
    switch (encoding) {
    case KEncoding::EUCJP:
        return KIconv::encode(text, "EUC-JP");
    case KEncoding::ShiftJIS:
        // Shift_JIS is written as CP932.
        return KIconv::encode(text, "CP932");
    case KEncoding::JIS:
        return KIconv::encode(text, "ISO-2022-JP");
    case KEncoding::UTF16: {
        // The byte-order mark lets autodetect recognize the output as UTF-16 when it is read
        // again.
        QStringEncoder encoder(QStringConverter::Utf16, QStringConverter::Flag::WriteBom);
        QByteArray bytes = encoder.encode(text);
        if (encoder.hasError())
            return std::nullopt;
        return bytes;
    }
    // UTF-8 and every unlisted code are written as UTF-8.
    default:
        return text.toUtf8();
    }
}

} // namespace

std::optional<KCSVTool::Rows> KCSVTool::classReadCSVFile(const QString& path, const QString& delimiter)
{
    const std::optional<QByteArray> data = readFile(path);
    if (!data)
        return std::nullopt;
    return classReadCSVData(*data, delimiter);
}

KCSVTool::Rows KCSVTool::classReadCSVData(const QByteArray& data, const QString& delimiter)
{
    return split(decode(data), delimiter);
}

QString KCSVTool::CSVStringWithArray(const Rows& rows, const QString& delimiter)
{
    return write(rows, delimiter, QStringLiteral("\n"));
}

std::optional<KCSVTool::Rows> KCSVTool::readCSVFile(const QString& path, const QString& delimiter)
{
    const std::optional<QByteArray> data = readFile(path);
    if (!data)
        return std::nullopt;
    return readCSVData(*data, delimiter);
}

KCSVTool::Rows KCSVTool::readCSVData(const QByteArray& data, const QString& delimiter)
{
    const Decoded decoded = decode(data);
    // Both values are replaced on every instance read, including when decoding fell back to UTF-8.
    mEncoding = decoded.encoding;
    mReturnCode = decoded.returnCode;
    return split(decoded, delimiter);
}

QByteArray KCSVTool::CSVDataWithArray(const Rows& rows, const QString& delimiter) const
{
    const QString text = write(rows, delimiter, mReturnCode);
    if (text.isNull())
        return QByteArray();
    const std::optional<QByteArray> bytes = encode(text, mEncoding);
    if (!bytes)
        return QByteArray();
    // An empty but successful result is returned non-null, so only failures give a null
    // QByteArray.
    return bytes->isNull() ? QByteArray("") : *bytes;
}
