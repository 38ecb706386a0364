#pragma once

#include "PreferencePane.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

class QComboBox;
class QPlainTextEdit;
class QTableView;
class SnipvaneArrayModel;

// The custom pasteboard template pane: the user's list of templates, each a
// title (an item of the reader's "Copy to Pasteboard" menus) and a text with
// placeholders "%%_table.column_%%". Edits stay in the pane until applied;
// applying writes the list to the user default "cSnipvaneArray".
class SnipvanePref : public QObject, public PreferencePane {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PreferencePane_iid FILE "Snipvane.json")
    Q_INTERFACES(PreferencePane)

public:
    SnipvanePref();
    ~SnipvanePref() override;

    bool initWithBundle(const PreferencePaneBundle &bundle) override;
    QWidget *mainView() const override;

    // Inserts the placeholder chosen in the pop-up at the template's cursor.
    void insertTag();
    // Ends the edit in progress and stores the templates.
    void applyPBChange();

    void setCSnipvaneArray(const QVariantList &array);
    QVariantList cSnipvaneArray() const;

private:
    void buildView();
    void showTemplateOfRow(int row);
    void addRecord();
    void removeRecord();

    QPointer<QWidget> oView;
    QComboBox *oTagPopup = nullptr;
    QPlainTextEdit *oTemplateText = nullptr;
    QTableView *oTable = nullptr;
    SnipvaneArrayModel *mModel = nullptr;
};
