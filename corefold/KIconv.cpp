#include "KIconv.h"

#include <cerrno>
#include <iconv.h>

namespace {

std::optional<QByteArray> convert(const QByteArray& input, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QByteArray out;
    out.resize(input.size() * 2 + 16);
    qsizetype written = 0;
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    bool ok = true;
    // The last round (no input) writes the shift sequence that returns a
    // stateful encoding to its initial state.
    for (bool flushing = false;;) {
        char* outPtr = out.data() + written;
        size_t outLeft = static_cast<size_t>(out.size() - written);
        const size_t rc = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                   : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        written = outPtr - out.data();
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            ok = false; // EILSEQ or EINVAL (a sequence cut off at the end)
            break;
        }
        if (flushing)
            break;
        flushing = true;
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(written);
    return out;
}

} // namespace

namespace KIconv {

std::optional<QString> decode(const QByteArray& bytes, const char* charset)
{
    const std::optional<QByteArray> utf8 = convert(bytes, "UTF-8", charset);
    if (!utf8)
        return std::nullopt;
    QString text = QString::fromUtf8(*utf8);
    if (text.isNull())
        text = QStringLiteral(""); // empty input decodes to empty text, not null
    return text;
}

std::optional<QByteArray> encode(const QString& text, const char* charset)
{
    return convert(text.toUtf8(), charset, "UTF-8");
}

} // namespace KIconv
