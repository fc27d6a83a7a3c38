// Feeds arbitrary bytes to the settings store as the content of its INI file: every section and
// value is read in each form (integer, text, binary, stored form), with and without the portable
// file's text limit. Then a copy of the file gets one value written, after which every value read
// before must read the same (a write keeps what could be read) and the new value reads back.
#include "app/IniSettingsStore.h"

#include "FuzzSupport.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

using Values = std::map<std::pair<QString, QString>, std::optional<QString>>;

Values ReadEverything(const CIniSettingsStore& store) {
    Values values;
    for (const QString& section : store.Sections()) {
        for (const QString& name : store.ValueNames(section)) {
            (void)store.ReadInt(section, name);
            (void)store.ReadText(section, name);
            (void)store.ReadBinary(section, name);
            values[{section, name}] = store.StoredForm(section, name);
        }
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::CMemoryFile memory;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const QString inMemory = memory.Hold(bytes, size);
    const Values before = ReadEverything(CIniSettingsStore(inMemory));
    (void)ReadEverything(CIniSettingsStore(inMemory, CIniSettingsStore::kPortableTextLimit));

    static const QString path = fuzzsupport::ScratchFolder().filePath(QStringLiteral("s.ini"));
    fuzzsupport::WriteFile(path, bytes, size);
    CIniSettingsStore store(path);
    const QString section = QStringLiteral("Fuzz written");
    const QString name = QStringLiteral("Value written");
    const QString text = QStringLiteral(" two\tlines\nand \u00e9 ");
    if (!store.WriteText(section, name, text))
        std::abort();
    if (store.ReadText(section, name) != text)
        std::abort();
    for (const auto& [key, stored] : before) {
        if (CIniSettingsStore::IsValidSectionName(key.first) &&
            key.first.compare(section, Qt::CaseInsensitive) == 0)
            continue;
        if (store.StoredForm(key.first, key.second) != stored)
            std::abort(); // a value that could be read was lost or changed by the write
    }
    return 0;
}
