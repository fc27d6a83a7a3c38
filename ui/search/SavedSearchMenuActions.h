#pragma once

#include <QtGlobal>

#include <functional>

class CActionCollection;
class CSavedSearchManager;
class QMenu;
namespace SavedSearchMenu {
class CSavedSearchMenuFill;
}

namespace SavedSearchMenuActions {

// Called when a saved search's entry is chosen: the saved search the fill named and the entry's
// command number.
using RunSaved = std::function<void(qint32 savedSearchId, int command)>;

// Fills a "Saved searches" menu anew: "A&dd to saved searches...", "&Customize saved
// searches..." (the collection's actions), then the saved searches as the fill lays them out.
// The entries of the previous fill belong to the menu and go with it.
void Fill(QMenu* menu, SavedSearchMenu::CSavedSearchMenuFill& fill,
          const CSavedSearchManager& manager, CActionCollection& actions, const RunSaved& run);

} // namespace SavedSearchMenuActions
