/*
 * Reads the three maker address keys from the settings section "Maker", with empty text as the
 * fallback, and installs the result for the whole process through SetMakerHosts.
 */
#include "webcheck/MakerHostsSettings.h"

#include "app/SettingsStore.h"
#include "webcheck/MakerHosts.h"

void LoadMakerHosts(const ISettingsStore& store) {
    QHash<QString, QString> overrides;
    for (const char* key :
         {MakerHostKeys::HomePage, MakerHostKeys::ProductPage, MakerHostKeys::UpdateServer}) {
        const QString name = QString::fromLatin1(key);
        overrides.insert(name, store.GetText(QStringLiteral("Maker"), name, QString()));
    }
    SetMakerHosts(MakerHostsWith(overrides));
}
