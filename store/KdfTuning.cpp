/*
 * Returns the key-derivation cost for new modern keys. Without a store it is a Tune result kept in
 * a function-local static, so it is measured once per process. With a store it is the stored
 * passes and memory pair when both are present, positive and accepted by CheckParams; otherwise a
 * fresh Tune result that is written back for the next call.
 */
#include "store/KdfTuning.h"

#include "app/SettingsStore.h"

namespace {

const QString kSection = QStringLiteral("Protection");
const QString kPasses = QStringLiteral("KdfPasses");
const QString kMemory = QStringLiteral("KdfMemoryKiB");

} // namespace

ModernCipher::CKdfParams MachineKdfParams(ISettingsStore* store) {
    if (!store) {
        static const ModernCipher::CKdfParams tuned = ModernCipher::Tune();
        return tuned;
    }
    const std::optional<int> passes = store->ReadInt(kSection, kPasses);
    const std::optional<int> memory = store->ReadInt(kSection, kMemory);
    // A missing, zero or negative value, or a pair that CheckParams rejects with a non-empty
    // message, falls through to retuning and is overwritten in the store.
    if (passes && memory && *passes > 0 && *memory > 0) {
        const ModernCipher::CKdfParams stored{quint32(*passes), quint32(*memory)};
        if (ModernCipher::CheckParams(stored).isEmpty())
            return stored;
    }
    const ModernCipher::CKdfParams tuned = ModernCipher::Tune();
    store->WriteInt(kSection, kPasses, int(tuned.OpsLimit));
    store->WriteInt(kSection, kMemory, int(tuned.MemLimitKiB));
    return tuned;
}
