#pragma once

#include <QDialog>

#include <optional>

class QRadioButton;

// The choices of an OPML import or export, asked for after the file: flat
// or with folders, and, for an export, the whole tree or the selection.
class MVOPMLOptionsDialog : public QDialog {
    Q_OBJECT

public:
    struct Choice {
        QString path;
        bool withFolders = true;
        bool selection = false; // export only
    };

    MVOPMLOptionsDialog(bool forExport, QWidget *parent = nullptr);

    bool withFolders() const;
    bool selection() const;
    QRadioButton *flatButton() const { return mFlat; }
    QRadioButton *selectionButton() const { return mSelection; }

    // The open panel ("Import OPML File") and then the options; none when
    // either is cancelled.
    static std::optional<Choice> runImport(QWidget *parent);
    // The save panel ("Export OPML File", ".opml" added when missing) and
    // then the options; none when either is cancelled.
    static std::optional<Choice> runExport(QWidget *parent);

private:
    QRadioButton *mFlat = nullptr;
    QRadioButton *mFolders = nullptr;
    QRadioButton *mWhole = nullptr;
    QRadioButton *mSelection = nullptr;
};
