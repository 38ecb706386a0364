/*
 * Fills the Viewer pane with key-bound checkboxes and a sound chooser; the chooser lists the
 * freedesktop theme's sounds and is enabled only while the play-sound box is checked.
 */
#include "ViewerPref.h"

#include "MivoraKeys.h"
#include "PaneSettings.h"
#include "UserDefaultForKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

void ViewerPref::buildView(QWidget *view, const PreferencePaneBundle &)
{
    auto *form = new QFormLayout(view);
    addCheckBox(form, tr("Show the web page of an entry without text"), cShowWebPage);
    QCheckBox *play = addCheckBox(form, tr("Play a sound after a reload that brings new entries"), cPlaySound);

    // The sounds of the freedesktop theme; a stored name the theme lacks is
    // kept and shown.
    auto *sound = new QComboBox;
    sound->setObjectName(cBeepSound);
    sound->addItems(PaneSettings::themeSounds());
    const QString stored = UserDefaultStringForKey(cBeepSound);
    if (!stored.isEmpty() && sound->findText(stored) < 0)
        sound->addItem(stored);
    // With no stored name, nothing is selected; otherwise the stored name is selected, which the
    // list holds by now.
    sound->setCurrentIndex(stored.isEmpty() ? -1 : sound->findText(stored));
    sound->setEnabled(play->isChecked());
    connect(play, &QCheckBox::toggled, sound, &QComboBox::setEnabled);
    // textActivated comes from the user's choice, so the setCurrentIndex above writes nothing.
    connect(sound, &QComboBox::textActivated, sound, [](const QString &name) {
        PaneSettings::writeString(cBeepSound, name);
    });
    form->addRow(tr("Sound:"), sound);

    addCheckBox(form, tr("Ask for attention after a reload in the background"), cBounceDock);
    addCheckBox(form, tr("Keep asking until the reader is used"), cRepeatBounce);
}
