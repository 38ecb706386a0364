#pragma once

#include <QByteArray>

// In-place forms of KData's operations.
namespace KMutableData {

// Rewrites every line break of the detected kind as `kind` (the bytes are
// replaced when the data grows). An unknown target kind leaves the data as
// it is. Logs as KData::convertReturnCode.
void convertReturnCode(QByteArray& data, int kind);

} // namespace KMutableData
