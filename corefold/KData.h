#pragma once

#include <QByteArray>
#include <QString>

// Line-break kinds of whole data: 0 LF, 1 CR, 2 CR LF.
namespace KReturnCode {
constexpr int LF = 0;
constexpr int CR = 1;
constexpr int CRLF = 2;
} // namespace KReturnCode

// Line breaks and encodings of raw bytes.
namespace KData {

// The kind of the first line break (the first LF, or the first CR, which is
// CR LF when an LF follows it); LF when there is none.
int detectReturnCodeType(const QByteArray& data);
// "\r", "\r\n" or "\n" for that kind.
QString detectReturnCode(const QByteArray& data);

// A copy with every line break of the detected kind rewritten as `kind`;
// logs "    return code is %@" first. Null for an unknown target kind.
QByteArray convertReturnCode(const QByteArray& data, int kind);

// The bytes decoded with the detected encoding (UTF-16 by its byte-order
// mark and UTF-8 strictly with Qt's decoders; EUC-JP, Shift_JIS and
// ISO-2022-JP strictly with iconv). On success the encoding code goes to
// `encoding` (may be null); when the bytes do not decode, logs
// "    encoding fail" and returns null.
QString autoEncode(const QByteArray& data, int* encoding = nullptr);
// The encoding autoEncode reports, 0 when decoding fails.
int detectCharacterCodeType(const QByteArray& data);

} // namespace KData
