/*
 * Swaps in KData's converted copy; a null result leaves the bytes untouched.
 */
#include "KMutableData.h"

#include "KData.h"

void KMutableData::convertReturnCode(QByteArray& data, int kind)
{
    QByteArray converted = KData::convertReturnCode(data, kind);
    if (!converted.isNull())
        data = std::move(converted);
}
