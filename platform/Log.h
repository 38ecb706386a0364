#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <type_traits>

// Log lines. The format is always one of our own string literals: Format can
// only be made at compile time from a literal, so text from outside (a
// server's reply, a file name, an exception's reason) can only ever be an
// argument and never a format.
//
// Conversions: %@ and %s the argument's text (any value), %d %i %u %x %X %o
// integers, %f %e %g (and capitals) reals, %c a character, %p a pointer,
// %% a percent sign; flags, width and precision as in printf. Length
// modifiers (l, ll, q, z, ...) are accepted and ignored: the argument's own
// type decides. A missing argument prints "(null)".
namespace Log {

class Format {
public:
    template<std::size_t N>
    consteval Format(const char (&text)[N]) : mText(text)
    {
    }
    const char *text() const { return mText; }

private:
    const char *mText;
};

class Arg {
public:
    enum class Kind { Text, Signed, Unsigned, Real, Pointer };

    Arg(const QString &text) : mKind(Kind::Text), mText(text) {}
    Arg(QStringView text) : mKind(Kind::Text), mText(text.toString()) {}
    Arg(QLatin1String text) : mKind(Kind::Text), mText(text) {}
    Arg(const char *text) : mKind(Kind::Text), mText(QString::fromUtf8(text ? text : "(null)")), mPointer(text) {}
    Arg(const std::string &text) : mKind(Kind::Text), mText(QString::fromStdString(text)) {}
    Arg(const QByteArray &text) : mKind(Kind::Text), mText(QString::fromUtf8(text)) {}
    Arg(const QUrl &url) : mKind(Kind::Text), mText(url.toString()) {}
    Arg(const QVariant &value);
    Arg(bool value) : mKind(Kind::Signed), mSigned(value ? 1 : 0) {}
    Arg(double value) : mKind(Kind::Real), mReal(value) {}
    Arg(float value) : mKind(Kind::Real), mReal(value) {}
    template<std::signed_integral T>
    Arg(T value) : mKind(Kind::Signed), mSigned(value)
    {
    }
    template<std::unsigned_integral T>
    Arg(T value) : mKind(Kind::Unsigned), mUnsigned(value)
    {
    }
    template<typename T>
        requires std::is_enum_v<T>
    Arg(T value) : Arg(static_cast<std::underlying_type_t<T>>(value))
    {
    }
    template<typename T>
    Arg(const T *pointer) : mKind(Kind::Pointer), mPointer(pointer)
    {
    }
    Arg(std::nullptr_t) : mKind(Kind::Pointer) {}

    Kind kind() const { return mKind; }
    QString text() const;
    qint64 toSigned() const;
    quint64 toUnsigned() const;
    double toReal() const;
    const void *pointer() const { return mPointer; }

private:
    Kind mKind;
    QString mText;
    qint64 mSigned = 0;
    quint64 mUnsigned = 0;
    double mReal = 0;
    const void *mPointer = nullptr;
};

// The line the format and arguments make.
QString text(Format format, std::initializer_list<Arg> args);

template<typename... Args>
QString text(Format format, const Args &...args)
{
    return text(format, {Arg(args)...});
}

// Writes one line to the log (Qt's message handler, at info level).
void writeLine(const QString &line);

template<typename... Args>
void write(Format format, const Args &...args)
{
    writeLine(text(format, {Arg(args)...}));
}

// A readable description of a value: strings as they are, lists as
// "(a, b)", maps as "{key = value; }", data as "<0a1b>".
QString describe(const QVariant &value);

} // namespace Log
