#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Strict conversions through glibc's iconv for the Japanese encodings
// ("EUC-JP", "CP932", "ISO-2022-JP"): any byte or character that does not
// convert fails the whole conversion (no //IGNORE, no //TRANSLIT).
namespace KIconv {

std::optional<QString> decode(const QByteArray& bytes, const char* charset);
std::optional<QByteArray> encode(const QString& text, const char* charset);

} // namespace KIconv
