/*
 * Expands Log::Format strings into a QString and writes them as info lines through Qt. text copies
 * literal bytes and, at each '%', has parseSpec fill a Spec. render then formats the next Arg for
 * that conversion through toSigned, toUnsigned, toReal or its text. describe supplies the text
 * held by a QVariant Arg.
 */
#include "Log.h"

#include <QDateTime>
#include <QDebug>

namespace {

struct Spec {
    QByteArray flags;     // any of "-+ #0"
    QByteArray width;     // digits
    QByteArray precision; // digits after '.', or empty
    bool hasPrecision = false;
    char conversion = 0;
};

// Parses one conversion after a '%'; returns the index after it.
qsizetype parseSpec(const char *format, qsizetype i, Spec *spec)
{
    // For "%-8.3lld" this gives flags "-", width "8", precision "3", skips "ll", sets conversion
    // 'd' and returns the index after the d.
    while (format[i] && QByteArray("-+ #0").contains(format[i]))
        spec->flags.append(format[i++]);
    while (format[i] >= '0' && format[i] <= '9')
        spec->width.append(format[i++]);
    if (format[i] == '.') {
        spec->hasPrecision = true;
        ++i;
        while (format[i] >= '0' && format[i] <= '9')
            spec->precision.append(format[i++]);
    }
    while (format[i] && QByteArray("hlqLzjt").contains(format[i]))
        ++i;
    spec->conversion = format[i];
    // A format ending right after the spec leaves conversion 0 and the index on the terminator, so
    // text's loop stops there.
    return format[i] ? i + 1 : i;
}

// The C format for one value. Only flags and digits parsed from our own
// literal, and a conversion chosen here to match the value's type, go in.
QByteArray cFormat(const Spec &spec, const char *conversion)
{
    QByteArray f = "%" + spec.flags + spec.width;
    if (spec.hasPrecision)
        f += "." + spec.precision;
    return f + conversion;
}

// Width and precision for text conversions: precision truncates to that many characters and width
// pads with spaces, on the right when '-' is given, so "%-6.2s" of "hello" gives "he" plus four
// spaces; the '0' flag has no effect here.
QString pad(const QString &text, const Spec &spec)
{
    QString out = text;
    if (spec.hasPrecision)
        out.truncate(spec.precision.toInt());
    const int width = spec.width.toInt();
    if (out.size() < width) {
        if (spec.flags.contains('-'))
            out = out.leftJustified(width);
        else
            out = out.rightJustified(width);
    }
    return out;
}

QString render(const Spec &spec, const Log::Arg &arg)
{
    switch (spec.conversion) {
    case 'd':
    case 'i':
        // Every signed conversion goes through "lld" and a long long, whatever modifier was
        // written, so "%05d" with 42 prints "00042".
        return QString::asprintf(cFormat(spec, "lld").constData(), static_cast<long long>(arg.toSigned()));
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        // The letter is kept and "ll" put before it, so "%x" of Arg(-1) goes through toUnsigned's
        // wrap and prints "ffffffffffffffff".
        const char conversion[] = {'l', 'l', spec.conversion, 0};
        return QString::asprintf(cFormat(spec, conversion).constData(),
                                 static_cast<unsigned long long>(arg.toUnsigned()));
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
        const char conversion[] = {spec.conversion, 0};
        return QString::asprintf(cFormat(spec, conversion).constData(), arg.toReal());
    }
    case 'c':
        return pad(QString(QChar(static_cast<char16_t>(arg.toUnsigned()))), spec);
    case 'p':
        return pad(QString::asprintf("%p", arg.pointer()), spec);
    default: // '@', 's' and anything else: the argument's text
        return pad(arg.text(), spec);
    }
}

} // namespace

namespace Log {

// A QVariant is always stored as describe's text, so numeric conversions parse that text back.
Arg::Arg(const QVariant &value) : mKind(Kind::Text), mText(describe(value)) {}

QString Arg::text() const
{
    switch (mKind) {
    case Kind::Text:
        return mText;
    case Kind::Signed:
        return QString::number(mSigned);
    case Kind::Unsigned:
        return QString::number(mUnsigned);
    case Kind::Real:
        return QString::number(mReal, 'g', QLocale::FloatingPointShortest);
    case Kind::Pointer:
        return mPointer ? QString::asprintf("%p", mPointer) : QStringLiteral("(null)");
    }
    return mText;
}

qint64 Arg::toSigned() const
{
    switch (mKind) {
    case Kind::Signed:
        return mSigned;
    case Kind::Unsigned:
        return static_cast<qint64>(mUnsigned);
    case Kind::Real:
        return static_cast<qint64>(mReal);
    case Kind::Pointer:
        return static_cast<qint64>(reinterpret_cast<quintptr>(mPointer));
    case Kind::Text:
        // Text that is not a whole number, a decimal such as "3.5" included, gives 0.
        return mText.toLongLong();
    }
    return 0;
}

quint64 Arg::toUnsigned() const
{
    switch (mKind) {
    case Kind::Unsigned:
        return mUnsigned;
    case Kind::Text:
        return mText.toULongLong();
    default:
        // Signed, Real and Pointer go through toSigned, so a negative value wraps: -1 becomes
        // 18446744073709551615.
        return static_cast<quint64>(toSigned());
    }
}

double Arg::toReal() const
{
    switch (mKind) {
    case Kind::Real:
        return mReal;
    case Kind::Signed:
        return static_cast<double>(mSigned);
    case Kind::Unsigned:
        return static_cast<double>(mUnsigned);
    case Kind::Text:
        return mText.toDouble();
    case Kind::Pointer:
        return 0;
    }
    return 0;
}

QString text(Format format, std::initializer_list<Arg> args)
{
    const char *f = format.text();
    QString out;
    QByteArray literal;
    auto next = args.begin();
    qsizetype i = 0;
    while (f[i]) {
        if (f[i] != '%') {
            literal.append(f[i++]);
            continue;
        }
        // Literal bytes are gathered and decoded from UTF-8 in one piece, so a multi-byte
        // character is never split.
        out += QString::fromUtf8(literal);
        literal.clear();
        Spec spec;
        i = parseSpec(f, i + 1, &spec);
        // Both "%%" and a lone trailing '%' print one percent sign and use no argument.
        if (spec.conversion == '%') {
            out += u'%';
        } else if (spec.conversion == 0) {
            out += u'%';
        } else if (next == args.end()) {
            out += QStringLiteral("(null)");
        } else {
            out += render(spec, *next++);
        }
    }
    out += QString::fromUtf8(literal);
    return out;
}

void writeLine(const QString &line)
{
    // noquote keeps the QString from being printed in quotes.
    qInfo().noquote() << line;
}

QString describe(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("(null)");
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        // Data prints as lowercase hex in angle brackets, so the bytes 0x0a 0x1b give "<0a1b>".
        return u'<' + QString::fromLatin1(value.toByteArray().toHex()) + u'>';
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList parts;
        // A QStringList goes through toList as well, so each string is described as a QVariant
        // item.
        const QVariantList list = value.toList();
        for (const QVariant &item : list)
            parts << describe(item);
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A QVariantHash is turned into a QVariantMap, so keys print in sorted order; every entry,
        // the last included, ends with "; ".
        const QVariantMap map = value.toMap();
        QString out = QStringLiteral("{");
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out += it.key() + QStringLiteral(" = ") + describe(it.value()) + QStringLiteral("; ");
        return out + u'}';
    }
    default:
        if (value.canConvert<QString>())
            return value.toString();
        return QString::fromLatin1(value.typeName());
    }
}

} // namespace Log
