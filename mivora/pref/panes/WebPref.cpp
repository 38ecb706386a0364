/*
 * Builds the Web pane: a font family and a font size, shown from the first identifier's web
 * preferences and written to every identifier's keys on each change, so both web panes keep the
 * same font.
 */
#include "WebPref.h"

#include "PaneSettings.h"
#include "UserDefaults.h"
#include "WebPreferences.h"

#include <QFontComboBox>
#include <QFormLayout>
#include <QSpinBox>

const QStringList &WebPref::identifiers()
{
    static const QStringList kIdentifiers{QStringLiteral("Mivora_Pane3"), QStringLiteral("Mivora_Pane2")};
    return kIdentifiers;
}

void WebPref::buildView(QWidget *view, const PreferencePaneBundle &)
{
    using namespace WebPreferences;
    const UserDefaults &defaults = UserDefaults::standard();
    const QString first = identifiers().first();

    auto *form = new QFormLayout(view);
    auto *family = new QFontComboBox;
    family->setObjectName(QStringLiteral("fontFamily"));
    // standardFont and defaultFontSize turn the raw stored value into a family or a size; a stored
    // value of the wrong type gives the default.
    family->setCurrentFont(QFont(standardFont(defaults.value(standardFontKey(first)))));
    form->addRow(tr("Font:"), family);

    auto *size = new QSpinBox;
    size->setObjectName(QStringLiteral("fontSize"));
    size->setRange(kMinFontSize, kMaxFontSize);
    size->setSuffix(tr(" px"));
    size->setValue(defaultFontSize(defaults.value(defaultFontSizeKey(first))));
    size->setKeyboardTracking(false);
    form->addRow(tr("Size:"), size);

    // Connected after the initial values are set, so showing the pane writes nothing.
    connect(family, &QFontComboBox::currentFontChanged, family, [](const QFont &font) {
        for (const QString &identifier : identifiers())
            PaneSettings::writeString(standardFontKey(identifier), font.family());
    });
    connect(size, &QSpinBox::valueChanged, size, [](int value) {
        for (const QString &identifier : identifiers())
            PaneSettings::writeFontSize(defaultFontSizeKey(identifier), value);
    });
}
