/*
 * Stores and restores a splitter's pane geometry through the shared UserDefaults store. Naming the
 * splitter or switching autosave on calls loadSetting, which reads a list of rectangle texts,
 * parses each with rectFromString and applies only the extent along the splitter's axis to the
 * pane at that position. Each handle drag or resize calls saveSetting, which writes every pane's
 * current geometry back and synchronizes. Both do nothing until autosave is on and the name is
 * non-empty, so whichever of the two setters completes that condition is the one that loads.
 */
#include "KSplitView.h"

#include "UserDefaults.h"

#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Frames larger than this are no frames of a screen.
constexpr double kMaxExtent = 1 << 20;
// Longer texts are refused before the regular expression runs; a frame of four numbers within
// kMaxExtent fits well inside this length.
constexpr qsizetype kMaxRectText = 200;

} // namespace

KSplitView::KSplitView(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    // Handle drags save through this connection; size changes of the splitter itself save from
    // resizeEvent.
    QObject::connect(this, &QSplitter::splitterMoved, this, &KSplitView::splitViewDidResizeSubviews);
}

KSplitView::~KSplitView() = default;

void KSplitView::setAutosaveName(const QString &name)
{
    mAutosaveName = name;
    // Loads at once, so naming a splitter whose autosave is already on restores its sizes; with
    // autosave still off nothing loads until setAutosaveSplitSubviews(true).
    loadSetting();
}

void KSplitView::setAutosaveSplitSubviews(bool autosave)
{
    mAutosave = autosave;
    // Switching off also lands here, and loadSetting then returns without reading.
    loadSetting();
}

void KSplitView::splitViewDidResizeSubviews()
{
    saveSetting();
}

void KSplitView::resizeEvent(QResizeEvent *event)
{
    // The base class lays the panes out first, so the geometries saved next are the new ones.
    QSplitter::resizeEvent(event);
    splitViewDidResizeSubviews();
}

QString KSplitView::saveName() const
{
    // A name "Main" gives the key "KSplitView Main"; an empty name is never used, since isSaving
    // refuses it.
    return QStringLiteral("KSplitView %1").arg(mAutosaveName);
}

bool KSplitView::isSaving() const
{
    return mAutosave && !mAutosaveName.isEmpty();
}

QString KSplitView::stringFromRect(const QRect &rect)
{
    // QRect(0, 0, 120, 100) gives "{{0, 0}, {120, 100}}".
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

std::optional<QRect> KSplitView::rectFromString(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\{\{\s*([-+]?[0-9.]+(?:[eE][-+]?[0-9]+)?)\s*,\s*([-+]?[0-9.]+(?:[eE][-+]?[0-9]+)?)\s*\}\s*,)"
        R"(\s*\{\s*([-+]?[0-9.]+(?:[eE][-+]?[0-9]+)?)\s*,\s*([-+]?[0-9.]+(?:[eE][-+]?[0-9]+)?)\s*\}\}$)"));
    if (text.size() > kMaxRectText)
        return std::nullopt;
    // Surrounding whitespace is trimmed; anything else before or after the braces fails the
    // anchored match.
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = match.captured(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(values[i]) || std::fabs(values[i]) > kMaxExtent)
            return std::nullopt;
    }
    // Negative width or height is refused, while a negative origin is allowed.
    if (values[2] < 0 || values[3] < 0)
        return std::nullopt;
    // Each number is rounded: "{{1.5, 2}, {30, 40.4}}" gives QRect(2, 2, 30, 40).
    return QRect(qRound(values[0]), qRound(values[1]), qRound(values[2]), qRound(values[3]));
}

void KSplitView::saveSetting()
{
    if (!isSaving())
        return;
    QVariantList frames;
    // One text per pane, in pane order, so a pane's position in the list is its index.
    for (int i = 0; i < count(); ++i)
        frames.append(stringFromRect(widget(i)->geometry()));
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(saveName(), frames);
    defaults.synchronize();
}

void KSplitView::loadSetting()
{
    if (!isSaving())
        return;
    const QVariant value = UserDefaults::standard().value(saveName());
    // A value of any other type leaves the sizes untouched.
    if (value.typeId() != QMetaType::QVariantList)
        return;
    const QVariantList frames = value.toList();
    // Starts from the current sizes, so the list already has one entry per pane and panes without
    // a saved frame keep what they have.
    QList<int> sizes = this->sizes();
    // Before its first layout every subview has the extent 0, which would
    // collapse the subviews that have no saved frame.
    const bool laidOut = std::any_of(sizes.cbegin(), sizes.cend(), [](int size) { return size > 0; });
    const bool horizontal = orientation() == Qt::Horizontal;
    // A shorter saved list sets only its first panes; entries beyond count() are ignored.
    const int loaded = std::min(static_cast<int>(frames.size()), count());
    for (int i = 0; i < count(); ++i) {
        std::optional<QRect> frame;
        // Entries that are not strings are treated like missing ones.
        if (i < loaded && frames.at(i).typeId() == QMetaType::QString)
            frame = rectFromString(frames.at(i).toString());
        if (frame)
            sizes[i] = horizontal ? frame->width() : frame->height();
        else if (!laidOut)
            sizes[i] = horizontal ? widget(i)->sizeHint().width() : widget(i)->sizeHint().height();
    }
    setSizes(sizes);
}
