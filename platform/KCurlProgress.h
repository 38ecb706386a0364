#pragma once

#include <QtGlobal>

// How far a transfer has come.
struct KCurlProgress {
    qint64 contentsSize = 0; // total bytes; 0 while unknown
    qint64 currentSize = 0;  // bytes so far
};
