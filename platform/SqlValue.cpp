/*
 * Converts between Qt variants and the engine's values. bind() puts one variant into a statement
 * parameter by its Qt type, column() reads one result cell back by the cell's stored type, and
 * key() names a result column. Dates cross as text through SqlDateText in both directions.
 * column() turns text into a date only for columns declared DATETIME, which isDateColumn() can
 * check once per run for the caller to pass in.
 */
#include "SqlValue.h"

#include "SqlDateText.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace SqlValue {

bool bind(sqlite3_stmt *stmt, int parameter, const QVariant &value, Kept *kept)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, parameter);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, parameter, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            // Each of these types fits in a signed 64-bit integer, so toLongLong() loses nothing.
            rc = sqlite3_bind_int64(stmt, parameter, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong n = value.toULongLong();
            // Above 2^63-1 the engine has no integer for the value, so it is bound as a real and
            // may round: 2^64-1 becomes about 1.8446744073709552e19.
            if (n > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
                rc = sqlite3_bind_double(stmt, parameter, static_cast<double>(n));
            else
                rc = sqlite3_bind_int64(stmt, parameter, static_cast<qint64>(n));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, parameter, value.toDouble());
            break;
        case QMetaType::QString: {
            QByteArray utf8 = static_cast<const QString *>(value.constData())->toUtf8();
            // With kept, the engine borrows the UTF-8 bytes; moving the array into kept keeps its
            // buffer at the same address for as long as kept holds it.
            rc = sqlite3_bind_text64(stmt, parameter, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                     kept ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
            if (kept)
                kept->append(std::move(utf8));
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray &data = *static_cast<const QByteArray *>(value.constData());
            rc = sqlite3_bind_blob64(stmt, parameter, data.constData(), static_cast<sqlite3_uint64>(data.size()),
                                     kept ? SQLITE_STATIC : SQLITE_TRANSIENT);
            // The appended copy shares the variant's buffer, so the borrowed pointer stays valid
            // while kept holds that copy.
            if (kept)
                kept->append(data);
            break;
        }
        case QMetaType::QDateTime: {
            // The date's text lives on the stack, so it is always copied; a size of zero binds
            // NULL instead.
            char text[SqlDateText::kBufferSize];
            const qsizetype size = SqlDateText::toUtf8(*static_cast<const QDateTime *>(value.constData()), text);
            rc = size ? sqlite3_bind_text64(stmt, parameter, text, static_cast<sqlite3_uint64>(size), SQLITE_TRANSIENT,
                                            SQLITE_UTF8)
                      : sqlite3_bind_null(stmt, parameter);
            break;
        }
        default:
            return false;
        }
    }
    return rc == SQLITE_OK;
}

bool isDateColumn(sqlite3_stmt *stmt, int column)
{
    const char *declared = sqlite3_column_decltype(stmt, column);
    // Only a declared type spelled DATETIME, in any case, counts; an expression column has no
    // declared type and gives null here.
    return declared && qstricmp(declared, "DATETIME") == 0;
}

QVariant column(sqlite3_stmt *stmt, int column)
{
    return SqlValue::column(stmt, column, isDateColumn(stmt, column));
}

QVariant column(sqlite3_stmt *stmt, int column, bool isDate)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        // The byte count is read after the text pointer, so it measures the UTF-8 form just
        // fetched.
        const int size = sqlite3_column_bytes(stmt, column);
        if (isDate) {
            const QDateTime date = SqlDateText::fromUtf8(QByteArrayView(text, size));
            // A date column whose text does not parse reads as null, not as its raw text.
            return date.isValid() ? QVariant(date) : QVariant();
        }
        return QString::fromUtf8(text, size);
    }
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        return QByteArray(static_cast<const char *>(data), size);
    }
    default:
        return {};
    }
}

QString key(sqlite3_stmt *stmt, int column)
{
    const char *table = sqlite3_column_table_name(stmt, column);
    const char *origin = sqlite3_column_origin_name(stmt, column);
    if (table && origin)
        return QString::fromUtf8(table) + u'.' + QString::fromUtf8(origin);
    const char *name = sqlite3_column_name(stmt, column);
    return QString::fromUtf8(name ? name : "");
}

} // namespace SqlValue
