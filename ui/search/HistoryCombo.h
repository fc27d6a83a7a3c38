#pragma once

#include "search/HistoryList.h"

#include <QColor>
#include <QComboBox>
#include <QPalette>

class ISettingsStore;

// An editable combo box that shows a CHistoryList: the list's entries are the box's items and
// its edit text is the box's text. The box limits its text to 200 characters, remembers its
// text when it loses the focus, and paints its edit part light red while the not-found mark is
// set.
class CHistoryCombo : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kMaxTextLength = 200;

    explicit CHistoryCombo(CHistoryList history, QWidget* parent = nullptr);

    // The remembered entries; after changing them directly, call ShowHistory.
    CHistoryList& History() { return m_history; }
    const CHistoryList& History() const { return m_history; }
    // Puts the entries and the edit text of the history into the box.
    void ShowHistory();

    // The text in the box; setting it selects no entry.
    QString Text() const { return currentText(); }
    void SetText(const QString& text);

    // The history operations, the box following each.
    void AddToHistory(const QString& text);
    void LoadHistory(const ISettingsStore& store, bool restoreCurrentText);
    void SaveHistory(ISettingsStore& store);
    // Empties the list (the text in the box stays); with deleteStored also the stored entries.
    void ClearHistory(ISettingsStore* store, bool deleteStored);
    void SetMaxEntries(int maximum);

    // The not-found mark and its colour (0x00AAAAFF, red 255, green 170, blue 170).
    void SetNotFound(bool on);
    bool NotFound() const { return m_history.NotFound; }
    static QColor NotFoundColour();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void TakeEditText();

    CHistoryList m_history;
    QPalette m_normalPalette;
    int m_filling = 0;
};
