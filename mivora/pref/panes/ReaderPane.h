#pragma once

#include "PreferencePane.h"

#include <QObject>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;

// What the reader's own preference panes share: the view built once in
// initWithBundle(), and controls bound to a user-defaults key. A bound
// control shows the stored value (a value of the wrong type shows as unset)
// and writes each change the user makes through PaneSettings.
class ReaderPane : public QObject, public PreferencePane {
    Q_OBJECT
    Q_INTERFACES(PreferencePane)

public:
    ~ReaderPane() override;

    bool initWithBundle(const PreferencePaneBundle &bundle) final;
    QWidget *mainView() const final;

protected:
    // Fills the pane's view.
    virtual void buildView(QWidget *view, const PreferencePaneBundle &bundle) = 0;

    // Controls named after their key, added as rows of the form.
    static QCheckBox *addCheckBox(QFormLayout *form, const QString &text, const QString &key);
    // A number inside the key's range (and inside min..max).
    static QSpinBox *addSpinBox(QFormLayout *form, const QString &label, const QString &key, int min, int max);
    static QLineEdit *addLineEdit(QFormLayout *form, const QString &label, const QString &key);

private:
    QPointer<QWidget> mView;
};
