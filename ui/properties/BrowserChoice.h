#pragma once

class QComboBox;

// Fills a drop-down with the browser choices of the catalogue in list order, each entry's item
// data its browser id; obsolete browsers only when showObsolete.
void FillBrowserChoice(QComboBox* box, bool showObsolete);
// Selects the entry of a browser id; false (nothing selected) when the list lacks it.
bool SelectBrowserChoice(QComboBox* box, int browserId);
// Appends one browser's entry (a choice stored earlier that the list leaves out).
void AddBrowserChoice(QComboBox* box, int browserId);
