#pragma once

#include <QRect>
#include <QSplitter>

#include <optional>

// A splitter that remembers the frames of its subviews in user defaults
// under "KSplitView <name>", as an array of rectangle texts
// "{{x, y}, {width, height}}", one per subview in order. It saves whenever
// its subviews' sizes change (a moved handle or a resized splitter) while
// saving is on and the name is not empty; naming it or switching saving on
// loads the saved frames. A splitter restores only the extent along its own
// axis of each frame.
class KSplitView : public QSplitter {
    Q_OBJECT

public:
    explicit KSplitView(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
    ~KSplitView() override;

    void setAutosaveName(const QString &name);
    QString autosaveName() const { return mAutosaveName; }
    void setAutosaveSplitSubviews(bool autosave);
    bool autosaveSplitSubviews() const { return mAutosave; }

    // The rectangle text of a frame, and the frame of a text (nothing for a
    // text that is not one, or whose numbers are out of bounds).
    static QString stringFromRect(const QRect &rect);
    static std::optional<QRect> rectFromString(const QString &text);

public slots:
    // The subviews' sizes changed: saves the frames.
    void splitViewDidResizeSubviews();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString saveName() const;
    bool isSaving() const;
    void loadSetting();
    void saveSetting();

    bool mAutosave = false;
    QString mAutosaveName;
};
