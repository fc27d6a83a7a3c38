/*
 * Keeps the standard toolbar as a list of command ids, with Separator between groups, and stores
 * it in the settings store as a packed little-endian 32-bit blob with a version number and a
 * text-label flag. Load reads the blob and keeps only separators and ids found in the button
 * table. It then passes the result through Upgrade, which applies the version-specific insertions.
 * Save writes the flag, the blob and CurrentVersion inside one settings batch.
 */
#include "ui/bars/ToolbarLayout.h"

#include "app/SettingsStore.h"
#include "common/CommandIds.h"

#include <QtEndian>

namespace ToolbarLayout {

namespace {

const QString kSection = QStringLiteral("StdButtons");

constexpr int kEditBookmark = Cmd::BookmarkProperties;
constexpr int kLinkCheck = Cmd::LinkCheck;
constexpr int kOpenNewWindow = Cmd::OpenNewWindow;
constexpr int kOpenNewTab = Cmd::OpenNewTab;
constexpr int kTag = Cmd::Tag;
constexpr int kAddFromBrowser = Cmd::AddFromBrowser;

// Does nothing when the anchor is absent, so an upgrade step only adds a button beside one the
// user kept; with a repeated anchor the first occurrence is used.
void InsertAfter(QList<int>& layout, int anchor, int id) {
    const qsizetype at = layout.indexOf(anchor);
    if (at >= 0)
        layout.insert(at + 1, id);
}

} // namespace

const QList<int>& Default() {
    static const QList<int> layout = {
        57603, 32925, Separator, 33365, 33366,     Separator, 57635, 57634,     57637, Separator,
        57636, 32777, Separator, 32771, 32906,     32907,     32918, Separator, 32778, 33401,
        33213, 33175, 32785,     33532, Separator, 32775,     32781, 32772,
    };
    return layout;
}

const QList<int>& ButtonTable() {
    // Built once by an immediately invoked lambda: the default layout's ids in order without
    // separators, then the extra buttons the customizing dialog offers.
    static const QList<int> table = [] {
        QList<int> t;
        for (int id : Default()) {
            if (id != Separator)
                t << id;
        }
        // Further buttons offered by the customizing dialog.
        t << 57600 << 57601 << 32908 << 32912 << 32903 << 33176 << 32780 << 32786 << 32914 << 33180
          << 59409 << 59408 << 59410 << 59411;
        // Open with each browser of the catalogue.
        for (int id :
             {32845, 32839, 32840, 32842, 32841, 32844, 32843, 32877, 32879, 32880, 32886, 32881})
            t << id;
        t << 57670 << 32774;
        return t;
    }();
    return table;
}

bool IsButton(int id) {
    return ButtonTable().contains(id);
}

QByteArray ToBytes(const QList<int>& layout) {
    // Four bytes per id, e.g. {-1, 5} becomes FF FF FF FF 05 00 00 00.
    QByteArray bytes(layout.size() * 4, '\0');
    for (qsizetype i = 0; i < layout.size(); ++i)
        qToLittleEndian<qint32>(layout[i], bytes.data() + i * 4);
    return bytes;
}

QList<int> FromBytes(const QByteArray& bytes) {
    QList<int> layout;
    // The loop stops before a partial number: 10 bytes give two ids and the last 2 bytes are
    // dropped.
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4) {
        const int id = qFromLittleEndian<qint32>(bytes.constData() + at);
        if (id == Separator || IsButton(id))
            layout << id;
    }
    return layout;
}

// Example, stored version 2: the LinkCheck step is skipped, OpenNewTab replaces OpenNewWindow at
// its position, then AddFromBrowser goes after Tag.
QList<int> Upgrade(QList<int> layout, int storedVersion) {
    if (storedVersion == CurrentVersion)
        return layout;
    // 0 is what Load reads when CfgVer is absent; no step chain exists outside 1..CurrentVersion,
    // so the default replaces the layout.
    if (storedVersion <= 0 || storedVersion > CurrentVersion)
        return Default();
    if (storedVersion < 2)
        InsertAfter(layout, kEditBookmark, kLinkCheck);
    if (storedVersion < 3 && layout.contains(kOpenNewWindow)) {
        // Inserted before removing, because the anchor must still be present; OpenNewTab thus
        // takes the removed button's place.
        InsertAfter(layout, kOpenNewWindow, kOpenNewTab);
        layout.removeOne(kOpenNewWindow);
    }
    if (storedVersion < 4)
        InsertAfter(layout, kTag, kAddFromBrowser);
    return layout;
}

CStored Load(const ISettingsStore& store) {
    CStored stored;
    stored.TextLabels = store.GetInt(kSection, QStringLiteral("Txt"), 0) != 0;
    const std::optional<QByteArray> cfg = store.ReadBinary(kSection, QStringLiteral("Cfg"));
    // A missing Cfg gives the default, which Upgrade with version 0 (also missing) again turns
    // into the default.
    stored.Layout = cfg ? FromBytes(*cfg) : Default();
    stored.Layout = Upgrade(stored.Layout, store.GetInt(kSection, QStringLiteral("CfgVer"), 0));
    return stored;
}

void Save(ISettingsStore& store, const QList<int>& layout, bool textLabels) {
    CSettingsBatch batch(store);
    store.WriteInt(kSection, QStringLiteral("Txt"), textLabels ? 1 : 0);
    store.WriteBinary(kSection, QStringLiteral("Cfg"), ToBytes(layout));
    // Stamped current because the written layout follows the current rules, so the next Load
    // returns it unchanged.
    store.WriteInt(kSection, QStringLiteral("CfgVer"), CurrentVersion);
}

} // namespace ToolbarLayout
