#pragma once

class QAbstractItemView;

// Enter on a list inside a dialog or wizard activates the current row and stops there. Qt's
// item views emit activated for Enter and then let the key go on to the window, whose default
// button would close the dialog or turn the wizard's page right after the row's own action.
// Without a current row the key goes on as usual.
void KeepEnterInList(QAbstractItemView* view);
