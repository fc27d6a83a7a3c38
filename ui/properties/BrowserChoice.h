#pragma once

class QComboBox;

// Selects the entry of a browser id; false (nothing selected) when the list lacks it.
bool SelectBrowserChoice(QComboBox* box, int browserId);
// Appends one browser's entry (a choice stored earlier that the list leaves out).
void AddBrowserChoice(QComboBox* box, int browserId);
