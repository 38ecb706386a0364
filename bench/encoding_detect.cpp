// Detects and decodes 16 MiB of EUC-JP text and 16 MiB of UTF-8 text with
// KData::autoEncode, and prints MB/s beside iconv's bare conversion of the
// same bytes.
#include "KAutodetect.h"
#include "KData.h"
#include "KIconv.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace {

constexpr qsizetype kSize = 16 * 1024 * 1024;

QByteArray text(const char* charset)
{
    const QString line = QStringLiteral("日本語のフィードの本文です。カタカナ、ひらがな、漢字と ASCII text 123 を含みます。\n");
    // The line is encoded once and repeated until the buffer reaches 16 MiB.
    const QByteArray unit = *KIconv::encode(line, charset);
    QByteArray out;
    // The last append can overshoot by up to one unit, so the size ends between kSize and kSize
    // plus one unit.
    out.reserve(kSize + unit.size());
    while (out.size() < kSize)
        out += unit;
    return out;
}

double mbPerSecond(qint64 bytes, qint64 ns)
{
    // Gives MiB per second, and 0 for a zero time so there is no division by zero.
    return ns > 0 ? (double(bytes) / (1024.0 * 1024.0)) / (double(ns) / 1e9) : 0.0;
}

// iconv over the whole buffer, output thrown away.
qint64 bareIconv(const QByteArray& data, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    // Three output bytes per input byte is enough: a two-byte EUC-JP character becomes three bytes
    // of UTF-8, and an ASCII byte becomes two bytes of UTF-16LE.
    QByteArray out(data.size() * 3, '\0');
    char* in = const_cast<char*>(data.constData());
    size_t inLeft = static_cast<size_t>(data.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    QElapsedTimer timer;
    timer.start();
    // Only this one conversion call is timed; opening and closing the converter are left out of
    // the time.
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const qint64 ns = timer.nsecsElapsed();
    iconv_close(cd);
    // A failure is only reported, and its time is still returned.
    if (rc == static_cast<size_t>(-1))
        std::fprintf(stderr, "iconv %s: failed (%d)\n", from, errno);
    return ns;
}

void measure(const char* name, const char* charset, const char* iconvTarget)
{
    const QByteArray data = text(charset);
    QElapsedTimer timer;
    timer.start();
    int code = 0;
    // The code receives the encoding that autoEncode detected, and it is printed beside the rate.
    const QString decoded = KData::autoEncode(data, &code);
    const qint64 ns = timer.nsecsElapsed();
    const qint64 iconvNs = bareIconv(data, charset, iconvTarget);
    std::printf("%-7s %6.1f MiB: autoEncode %8.1f MB/s (code %d, %lld characters); iconv %s->%s %8.1f MB/s\n", name,
                data.size() / (1024.0 * 1024.0), mbPerSecond(data.size(), ns), code,
                static_cast<long long>(decoded.size()), charset, iconvTarget, mbPerSecond(data.size(), iconvNs));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    measure("EUC-JP", "EUC-JP", "UTF-8");
    // UTF-8 is compared against iconv's conversion to UTF-16LE.
    measure("UTF-8", "UTF-8", "UTF-16LE");
    return 0;
}
