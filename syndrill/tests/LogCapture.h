/*
 * Swaps in a handler that appends every message to one static list, cleared at construction; the
 * destructor reinstates the previous handler.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the log lines written while it lives.
class LogCapture
{
public:
    LogCapture() { sLines.clear(); mPrevious = qInstallMessageHandler(&LogCapture::collect); }
    ~LogCapture() { qInstallMessageHandler(mPrevious); }
    const QStringList& lines() const { return sLines; }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& line)
    {
        sLines.append(line);
    }
    // Static, because a message handler is a plain function with no object to reach.
    static inline QStringList sLines;
    QtMessageHandler mPrevious;
};
