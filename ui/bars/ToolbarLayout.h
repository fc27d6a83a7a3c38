#pragma once

#include <QByteArray>
#include <QList>

class ISettingsStore;

// The buttons of the standard toolbar as a list of command numbers, -1 standing for a
// separator; stored in "StdButtons" as "Cfg" (32-bit numbers, least significant byte first),
// "CfgVer" (4 for the current layout rules) and "Txt" (text labels shown).
namespace ToolbarLayout {

constexpr int Separator = -1;
constexpr int CurrentVersion = 4;

// Every command that can be put on the toolbar.
const QList<int>& ButtonTable();
bool IsButton(int id);
// The toolbar as it comes.
const QList<int>& Default();

QByteArray ToBytes(const QList<int>& layout);
// Numbers not in the button table are skipped (a separator is kept); trailing bytes that do
// not make a whole number are ignored.
QList<int> FromBytes(const QByteArray& bytes);

// Brings a layout stored under an older CfgVer up to date: 4 keeps it; 0 (absent) or above 4
// gives the default toolbar; 1 to 3 run the upgrade steps in turn from the first that applies.
QList<int> Upgrade(QList<int> layout, int storedVersion);

struct CStored {
    QList<int> Layout;
    bool TextLabels = false;
};
CStored Load(const ISettingsStore& store);
void Save(ISettingsStore& store, const QList<int>& layout, bool textLabels);

} // namespace ToolbarLayout
