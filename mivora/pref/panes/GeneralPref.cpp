/*
 * Fills the General pane with rows bound to user-defaults keys through ReaderPane's helpers, so
 * each change the user makes is written at once through PaneSettings.
 */
#include "GeneralPref.h"

#include "MivoraKeys.h"

#include <QFormLayout>
#include <QSpinBox>

void GeneralPref::buildView(QWidget *view, const PreferencePaneBundle &)
{
    auto *form = new QFormLayout(view);
    addCheckBox(form, tr("Check for a newer version at launch"), cCheckUpdate);
    addCheckBox(form, tr("Reload every feed at launch"), cReloadLaunch);
    // At the box's minimum, the special value text "Off" replaces the number, prefix and suffix; a
    // value of 2 reads "every 2 × 30 minutes".
    QSpinBox *reload = addSpinBox(form, tr("Reload automatically:"), cAutoReload, 0, 48);
    reload->setSpecialValueText(tr("Off"));
    reload->setPrefix(tr("every "));
    reload->setSuffix(tr(" × 30 minutes"));
    addSpinBox(form, tr("Additional connections:"), cMaxConnection, 0, 15);
    QSpinBox *history = addSpinBox(form, tr("Keep entries for:"), cHistoryDays, 0, 3650);
    history->setSuffix(tr(" days"));
}
