#pragma once

#include "security/ModernCipher.h"

class ISettingsStore;

// The cost of new modern keys on this machine: the values "KdfPasses" and "KdfMemoryKiB" of the
// section "Protection" when both are there and within the bounds a file may ask for; otherwise
// measured now (about half a second) and written there, so that the machine is tuned once.
// Without a store it is measured once per process.
ModernCipher::CKdfParams MachineKdfParams(ISettingsStore* store);
