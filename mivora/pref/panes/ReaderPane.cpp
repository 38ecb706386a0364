/*
 * Builds a pane's view once and supplies the controls the panes bind to keys: each control is
 * filled from user defaults before its signal is connected, so showing a value writes nothing
 * back, and a user change is written through PaneSettings. Each connection uses the control as its
 * context, so it ends with the control.
 */
#include "ReaderPane.h"

#include "PaneSettings.h"
#include "UserDefaultForKey.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>

ReaderPane::~ReaderPane()
{
    // Still ours when no window took it.
    delete mView.data();
}

bool ReaderPane::initWithBundle(const PreferencePaneBundle &bundle)
{
    // Later calls reuse the first view, so buildView runs once per pane object.
    if (!mView) {
        mView = new QWidget;
        buildView(mView, bundle);
        // At least 480 pixels wide; the height is what the layout asks for.
        mView->resize(mView->sizeHint().expandedTo(QSize(480, 0)));
    }
    return true;
}

QWidget *ReaderPane::mainView() const
{
    return mView.data();
}

QCheckBox *ReaderPane::addCheckBox(QFormLayout *form, const QString &text, const QString &key)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(key);
    box->setChecked(UserDefaultBoolForKey(key));
    connect(box, &QCheckBox::toggled, box, [key](bool on) { PaneSettings::writeBool(key, on); });
    form->addRow(box);
    return box;
}

QSpinBox *ReaderPane::addSpinBox(QFormLayout *form, const QString &label, const QString &key, int min, int max)
{
    const UserDefaultIntegerRange range = UserDefaultIntegerRangeForKey(key);
    auto *box = new QSpinBox;
    box->setObjectName(key);
    // The range is the overlap of both: asking for 1..3600 with a key range of 0..3600 gives
    // 1..3600.
    box->setRange(int(std::max<qint64>(min, range.min)), int(std::min<qint64>(max, range.max)));
    box->setValue(int(UserDefaultIntegerForKey(key)));
    // One write when the user is done typing, not one per digit.
    box->setKeyboardTracking(false);
    connect(box, &QSpinBox::valueChanged, box, [key](int value) { PaneSettings::writeInteger(key, value); });
    form->addRow(label, box);
    return box;
}

QLineEdit *ReaderPane::addLineEdit(QFormLayout *form, const QString &label, const QString &key)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(key);
    edit->setText(UserDefaultStringForKey(key));
    connect(edit, &QLineEdit::editingFinished, edit, [edit, key] {
        // Only text the user edited is written; clearing the flag keeps a second editingFinished,
        // such as Return and then loss of focus, from writing it again.
        if (edit->isModified())
            PaneSettings::writeString(key, edit->text());
        edit->setModified(false);
    });
    form->addRow(label, edit);
    return edit;
}
