/*
 * Converts between QVariant trees and XML property-list text using QXmlStreamWriter and
 * QXmlStreamReader. Writer walks the variant recursively and writes one element per value,
 * refusing types, text, depths or value counts that the reader would reject. Reader pulls tokens
 * through next(), which turns XML errors, entity declarations and unresolved entity references
 * into failures, and descends through element(), dict() and array(). Both keep only the first
 * failure's text. The public write, save and read wrap them and clear *error on success.
 */
#include "PropertyList.h"

#include "SaveFile.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace {

// ---------------------------------------------------------------- writing

// XML 1.0 cannot carry most control characters, nor unpaired surrogates or
// the two non-characters U+FFFE and U+FFFF; refusing them here keeps every
// file we write readable.
bool isXmlText(const QString &text)
{
    // Scans UTF-16 code units. A character outside the basic plane arrives as a high and low
    // surrogate pair, which is checked and skipped together.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Tab, line feed and carriage return are the only code units below 0x20 that pass.
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

QString dateText(const QDateTime &date)
{
    // Converting to UTC first makes the trailing Z true whatever zone the date had: 12:00:00.250
    // at UTC+2 is written as 10:00:00.250Z. A whole second drops the fraction.
    const QDateTime utc = date.toUTC();
    if (utc.time().msec() != 0)
        return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString realText(double value)
{
    // These spellings are among those realValue accepts, so NaN and infinities survive a round
    // trip.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    // The shortest form reads back to the same double, so 0.1 is written as 0.1 and not with
    // seventeen digits.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

class Writer {
public:
    Writer(QByteArray *out, const PropertyList::Limits &limits) : mXml(out), mLimits(limits)
    {
        // Each element goes on its own line; a negative indent means tabs, one per level here.
        mXml.setAutoFormatting(true);
        mXml.setAutoFormattingIndent(-1);
    }

    bool document(const QVariant &value)
    {
        mXml.writeStartDocument();
        mXml.writeStartElement(QStringLiteral("plist"));
        mXml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        // On failure the plist element is left open and the output is partial; write then discards
        // it.
        if (!element(value, 0))
            return false;
        mXml.writeEndElement();
        mXml.writeEndDocument();
        if (mXml.hasError())
            return fail(QStringLiteral("the XML writer failed"));
        return true;
    }

    QString error() const { return mError; }

private:
    bool fail(const QString &reason)
    {
        // Only the first reason is kept; callers up the recursion just return false.
        if (mError.isEmpty())
            mError = reason;
        return false;
    }

    // A carriage return would come back as a line feed after XML's line-end
    // normalisation, so it goes out as a character reference.
    bool text(const QString &name, const QString &value)
    {
        if (!isXmlText(value))
            return fail(QStringLiteral("a string holds a character XML cannot carry"));
        mXml.writeStartElement(name);
        // For "a\rb" the loop writes a, then &#13;, then b; a value with no carriage return is
        // written in one piece.
        qsizetype start = 0;
        for (;;) {
            const qsizetype cr = value.indexOf(u'\r', start);
            mXml.writeCharacters(value.mid(start, cr < 0 ? -1 : cr - start));
            if (cr < 0)
                break;
            mXml.writeEntityReference(QStringLiteral("#13"));
            start = cr + 1;
        }
        mXml.writeEndElement();
        return true;
    }

    bool openContainer(const QString &name, int depth)
    {
        // depth counts the containers already open around this one, so the top-level container
        // counts as level 1. With maxDepth 256, the 257th nested container fails, just as in
        // Reader::element.
        if (depth + 1 > mLimits.maxDepth)
            return fail(QStringLiteral("nesting deeper than %1 levels").arg(mLimits.maxDepth));
        mXml.writeStartElement(name);
        return true;
    }

    template<typename Map>
    bool dict(const Map &map, int depth)
    {
        if (!openContainer(QStringLiteral("dict"), depth))
            return false;
        // Sorting gives a QVariantHash, whose iteration order is unspecified, a stable output
        // order. Keys pass through text(), so a key with a character XML cannot carry fails too.
        QStringList keys = map.keys();
        keys.sort();
        for (const QString &key : std::as_const(keys)) {
            if (!text(QStringLiteral("key"), key) || !element(map.value(key), depth + 1))
                return false;
        }
        mXml.writeEndElement();
        return true;
    }

    bool element(const QVariant &value, int depth)
    {
        // Every value, container or leaf, counts once, and the counter spans the whole document.
        // Keys are not counted, matching the reader's count.
        if (++mValues > mLimits.maxValues)
            return fail(QStringLiteral("more than %1 values").arg(mLimits.maxValues));
        switch (value.typeId()) {
        case QMetaType::QVariantMap:
            return dict(value.toMap(), depth);
        case QMetaType::QVariantHash:
            return dict(value.toHash(), depth);
        case QMetaType::QVariantList:
        // A QStringList converts through toList into QString variants, each written as a string
        // element.
        case QMetaType::QStringList: {
            if (!openContainer(QStringLiteral("array"), depth))
                return false;
            const QVariantList list = value.toList();
            for (const QVariant &item : list) {
                if (!element(item, depth + 1))
                    return false;
            }
            mXml.writeEndElement();
            return true;
        }
        case QMetaType::QString:
            return text(QStringLiteral("string"), value.toString());
        case QMetaType::Bool:
            mXml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            return true;
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
            // Signed and unsigned types go through separate paths, so a quint64 above the qint64
            // range keeps its value; integerValue then reads it back as quint64.
            mXml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
            return true;
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            mXml.writeTextElement(QStringLiteral("integer"), QString::number(value.toULongLong()));
            return true;
        case QMetaType::Double:
        case QMetaType::Float:
            mXml.writeTextElement(QStringLiteral("real"), realText(value.toDouble()));
            return true;
        case QMetaType::QDateTime: {
            const QDateTime date = value.toDateTime();
            if (!date.isValid())
                return fail(QStringLiteral("an invalid date"));
            // The year is checked on the UTC date, since that is what dateText writes. dateValue
            // accepts only four-digit years, and QDate has no year 0.
            const int year = date.toUTC().date().year();
            if (year < 1 || year > 9999)
                return fail(QStringLiteral("a date outside the years 1 to 9999"));
            mXml.writeTextElement(QStringLiteral("date"), dateText(date));
            return true;
        }
        case QMetaType::QByteArray:
            // Base64 output is plain ASCII, so it needs no isXmlText check.
            mXml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
            return true;
        // A default-constructed QVariant is refused, which keeps the rule that an invalid read
        // result always means an error.
        case QMetaType::UnknownType:
            return fail(QStringLiteral("a null value"));
        default:
            return fail(QStringLiteral("a value of type %1").arg(QString::fromLatin1(value.typeName())));
        }
    }

    QXmlStreamWriter mXml;
    PropertyList::Limits mLimits;
    qint64 mValues = 0;
    QString mError;
};

// ---------------------------------------------------------------- reading

QVariant integerValue(const QString &text)
{
    // Only an optional sign and decimal digits pass. element has already trimmed the text.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return {};
    bool ok = false;
    const qint64 signedValue = text.toLongLong(&ok);
    // Values that fit qint64 come back signed. Only a non-negative value above that range, up to
    // the quint64 maximum, comes back unsigned. A larger value, or a negative one below the qint64
    // range, gives an invalid result.
    if (ok)
        return signedValue;
    const quint64 unsignedValue = text.toULongLong(&ok);
    if (ok && !text.startsWith(u'-'))
        return unsignedValue;
    return {};
}

QVariant realValue(const QString &text)
{
    const QString lower = text.toLower();
    // The comparisons use the lower-cased text, so NaN, INF and +Infinity all read.
    if (lower == QLatin1String("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (lower == QLatin1String("inf") || lower == QLatin1String("+inf") || lower == QLatin1String("infinity")
        || lower == QLatin1String("+infinity"))
        return std::numeric_limits<double>::infinity();
    if (lower == QLatin1String("-inf") || lower == QLatin1String("-infinity"))
        return -std::numeric_limits<double>::infinity();
    // The pattern requires digits on at least one side of the point: "1.", ".5" and "2e10" pass,
    // but "." or "e5" alone fail.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!pattern.match(text).hasMatch())
        return {};
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? QVariant(value) : QVariant();
}

QVariant dateValue(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]{1,3}))?Z$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    // The captured fields are checked by QDate and QTime, so a 30 February or a minute of 60 gives
    // an invalid result.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QString fraction = m.captured(7);
    // The fraction is padded on the right, so ".5" means 500 ms and ".25" means 250 ms.
    const int msec = fraction.isEmpty() ? 0 : fraction.leftJustified(3, u'0').toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QVariant dataValue(const QString &text)
{
    QByteArray base64 = text.toLatin1();
    // Whitespace is stripped because strict decoding rejects it and XML text may wrap data across
    // lines. A character outside Latin-1 becomes '?' in toLatin1 and fails decoding.
    base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return *decoded;
}

class Reader {
public:
    Reader(const QByteArray &xml, const PropertyList::Limits &limits) : mXml(xml), mLimits(limits) {}

    QVariant document()
    {
        QVariant result;
        bool haveRoot = false;
        // Only the XML declaration, comments, processing instructions, a DTD without entity
        // declarations and whitespace may sit around the root. A second start element fails as a
        // second root.
        while (next()) {
            if (mXml.isStartElement()) {
                if (haveRoot || mXml.name() != QLatin1String("plist"))
                    return fail(QStringLiteral("the root element is not <plist>"));
                haveRoot = true;
                result = plist();
                if (!result.isValid())
                    return {};
            } else if (!mXml.isEndDocument() && !skippable()) {
                return fail(QStringLiteral("unexpected content outside <plist>"));
            }
        }
        // A failure inside next() or plist() already holds its reason.
        if (mFailed)
            return {};
        if (mXml.hasError())
            return fail(mXml.errorString());
        if (!haveRoot)
            return fail(QStringLiteral("no <plist> element"));
        return result;
    }

    QString error() const { return mError; }

private:
    QVariant fail(const QString &reason)
    {
        if (mError.isEmpty()) {
            // The position is the reader's position at the moment the failure is noticed.
            mError = QStringLiteral("line %1, column %2: %3")
                          .arg(mXml.lineNumber())
                          .arg(mXml.columnNumber())
                          .arg(reason);
        }
        mFailed = true;
        return {};
    }

    // Reads the next token; false at the end of the document, on an XML error
    // or after one of our own failures.
    bool next()
    {
        if (mFailed)
            return false;
        mXml.readNext();
        if (mXml.hasError()) {
            fail(mXml.errorString());
            return false;
        }
        // Any entity declaration fails the read. An entity reference the reader leaves unresolved,
        // such as &foo;, fails as unknown. Character references such as &#13; arrive as text and
        // pass.
        if (mXml.tokenType() == QXmlStreamReader::DTD && !mXml.entityDeclarations().isEmpty()) {
            fail(QStringLiteral("entity declarations are not allowed"));
            return false;
        }
        if (mXml.tokenType() == QXmlStreamReader::EntityReference) {
            fail(QStringLiteral("unknown entity &%1;").arg(mXml.name()));
            return false;
        }
        // Reading the end of the document returns false, so callers never handle that token.
        return !mXml.atEnd();
    }

    bool skippable() const
    {
        switch (mXml.tokenType()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::DTD:
            return true;
        case QXmlStreamReader::Characters:
            // Only whitespace text may stand between elements; other text beside a container's
            // children fails.
            return mXml.isWhitespace();
        default:
            return false;
        }
    }

    // Moves to the next start or end element, refusing any text on the way.
    bool nextTag()
    {
        while (next()) {
            if (mXml.isStartElement() || mXml.isEndElement())
                return true;
            if (!skippable()) {
                fail(QStringLiteral("unexpected text"));
                return false;
            }
        }
        if (!mFailed)
            fail(QStringLiteral("unexpected end of the document"));
        return false;
    }

    // The text of a leaf element up to its end tag; child elements refused.
    bool leafText(QString *text)
    {
        const QString name = mXml.name().toString();
        // Several text tokens are joined, so a<!--x-->b reads as "ab".
        text->clear();
        while (next()) {
            if (mXml.isEndElement())
                return true;
            if (mXml.isCharacters()) {
                text->append(mXml.text());
            } else if (mXml.isStartElement()) {
                fail(QStringLiteral("<%1> cannot hold elements").arg(name));
                return false;
            } else if (!skippable()) {
                fail(QStringLiteral("unexpected content in <%1>").arg(name));
                return false;
            }
        }
        if (!mFailed)
            fail(QStringLiteral("unexpected end of the document"));
        return false;
    }

    QVariant plist()
    {
        if (!nextTag())
            return {};
        // Both <plist/> and <plist></plist> fail, because an empty root holds no value.
        if (mXml.isEndElement())
            return fail(QStringLiteral("<plist> holds no value"));
        QVariant value = element(0);
        if (!value.isValid())
            return {};
        // After the single value, the next tag must be the closing plist tag.
        if (!nextTag())
            return {};
        if (!mXml.isEndElement())
            return fail(QStringLiteral("<plist> holds more than one value"));
        return value;
    }

    // Reads the element whose start tag is the current token, through its end tag.
    QVariant element(int depth)
    {
        // Containers and leaves count here and keys do not, the same count the writer keeps, so
        // anything written within the limits reads back.
        if (++mValues > mLimits.maxValues)
            return fail(QStringLiteral("more than %1 values").arg(mLimits.maxValues));
        const QStringView name = mXml.name();
        if (name == QLatin1String("dict") || name == QLatin1String("array")) {
            if (depth + 1 > mLimits.maxDepth)
                return fail(QStringLiteral("nesting deeper than %1 levels").arg(mLimits.maxDepth));
            return name == QLatin1String("dict") ? dict(depth + 1) : array(depth + 1);
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool value = name == QLatin1String("true");
            QString text;
            if (!leafText(&text))
                return {};
            // <true/> and <true></true> both read; whitespace inside is allowed, but any other
            // text fails.
            if (!text.trimmed().isEmpty())
                return fail(QStringLiteral("a boolean holds text"));
            return value;
        }
        const QString tag = name.toString();
        using Convert = QVariant (*)(const QString &);
        Convert convert = nullptr;
        if (tag == QLatin1String("string")) {
            QString text;
            // String text is kept exactly, whitespace included, unlike the other leaves.
            return leafText(&text) ? QVariant(text) : QVariant();
        }
        if (tag == QLatin1String("integer"))
            convert = integerValue;
        else if (tag == QLatin1String("real"))
            convert = realValue;
        else if (tag == QLatin1String("date"))
            convert = dateValue;
        else if (tag == QLatin1String("data"))
            convert = dataValue;
        else
            return fail(QStringLiteral("unknown element <%1>").arg(tag));
        QString text;
        if (!leafText(&text))
            return {};
        // Data keeps its whitespace for dataValue to strip; the other leaves are trimmed, so
        // indented values read.
        const QVariant value = convert(tag == QLatin1String("data") ? text : text.trimmed());
        if (!value.isValid())
            return fail(QStringLiteral("malformed <%1>").arg(tag));
        return value;
    }

    QVariant dict(int depth)
    {
        QVariantMap map;
        for (;;) {
            if (!nextTag())
                return {};
            if (mXml.isEndElement())
                return map;
            if (mXml.name() != QLatin1String("key"))
                return fail(QStringLiteral("a <dict> value without a <key>"));
            QString key;
            if (!leafText(&key))
                return {};
            // A repeated key fails instead of silently overwriting the earlier value.
            if (map.contains(key))
                return fail(QStringLiteral("the key \"%1\" appears twice").arg(key));
            if (!nextTag())
                return {};
            // A key followed by another key or by the end of the dict fails, so keys and values
            // cannot pair up wrongly.
            if (mXml.isEndElement() || mXml.name() == QLatin1String("key"))
                return fail(QStringLiteral("the key \"%1\" has no value").arg(key));
            // Values are read at the dict's own depth; element adds one only when the value is
            // itself a container.
            QVariant value = element(depth);
            if (!value.isValid())
                return {};
            map.insert(key, value);
        }
    }

    QVariant array(int depth)
    {
        QVariantList list;
        for (;;) {
            if (!nextTag())
                return {};
            if (mXml.isEndElement())
                return list;
            QVariant value = element(depth);
            if (!value.isValid())
                return {};
            list.append(value);
        }
    }

    QXmlStreamReader mXml;
    PropertyList::Limits mLimits;
    qint64 mValues = 0;
    QString mError;
    bool mFailed = false;
};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

namespace PropertyList {

QByteArray write(const QVariant &value, QString *error, const Limits &limits)
{
    QByteArray out;
    Writer writer(&out, limits);
    if (!writer.document(value)) {
        setError(error, writer.error());
        return {};
    }
    // Success clears *error, so a caller reusing one string sees no stale reason.
    setError(error, QString());
    return out;
}

bool save(const QString &path, const QVariant &value, QString *error, const Limits &limits)
{
    const QByteArray xml = write(value, error, limits);
    // An empty array from write means failure, since any written document holds at least the plist
    // element; write has already set *error.
    return !xml.isEmpty() && SaveFile::write(path, xml, error);
}

QVariant read(const QByteArray &xml, QString *error, const Limits &limits)
{
    // The size cap is checked before any parsing starts.
    if (xml.size() > limits.maxBytes) {
        setError(error, QStringLiteral("the property list is larger than %1 bytes").arg(limits.maxBytes));
        return {};
    }
    Reader reader(xml, limits);
    QVariant value = reader.document();
    setError(error, value.isValid() ? QString() : reader.error());
    return value;
}

} // namespace PropertyList
