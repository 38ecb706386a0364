// Microseconds per row for the entry title cell over 1,000 rows: plain
// titles, drawn as text, and titles with markup, laid out as HTML and cut to
// the column.

#include "MVTableIconCell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

double MicrosecondsPerRow(const QString &pattern)
{
    constexpr int kRows = 1000;
    constexpr int kHeight = 20;
    QImage image(400, kHeight, QImage::Format_ARGB32_Premultiplied);
    MVTableIconCell cell;
    QPainter painter(&image);
    QElapsedTimer clock;
    clock.start();
    for (int row = 0; row < kRows; ++row) {
        const QVariantMap entry{{"entry.title", pattern.arg(row)}, {"entry.read_status", row % 2}};
        cell.drawInteriorWithFrame(&painter, QRectF(0, 0, 400, kHeight), entry, false);
    }
    return clock.nsecsElapsed() / 1e3 / kRows;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double plain = MicrosecondsPerRow(QStringLiteral("Entry %1: a plain title of a usual length for a feed"));
    const double markup =
        MicrosecondsPerRow(QStringLiteral("Entry %1: a <b>title</b> with <i>markup</i> of a usual length for a feed"));
    std::printf("plain titles:  %.1f us per row\n", plain);
    std::printf("markup titles: %.1f us per row\n", markup);
    return 0;
}
