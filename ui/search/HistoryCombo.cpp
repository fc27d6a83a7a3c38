#include "ui/search/HistoryCombo.h"

#include "ui/panes/HighlightFonts.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>

CHistoryCombo::CHistoryCombo(CHistoryList history, QWidget* parent)
    : QComboBox(parent), m_history(std::move(history)) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // What the user types stays as typed: no completion from the remembered entries.
    setCompleter(nullptr);
    setDuplicatesEnabled(m_history.AllowDuplicates);
    lineEdit()->setMaxLength(kMaxTextLength);
    m_normalPalette = palette();
    // The drop-down list keeps the ordinary colours while the edit part is marked.
    view()->setPalette(m_normalPalette);
    // Typing changes the edit text and leaves no entry selected.
    connect(lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { m_history.SetEditText(text); });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (m_filling == 0)
            m_history.Select(index);
    });
}

QColor CHistoryCombo::NotFoundColour() {
    return ColorFromRef(CHistoryList::NotFoundColour);
}

void CHistoryCombo::ShowHistory() {
    const QScopedValueRollback<int> filling(m_filling, m_filling + 1);
    const QSignalBlocker block(this);
    const QString edit = m_history.EditText();
    clear();
    addItems(m_history.Entries());
    if (m_history.Selected() >= 0) {
        setCurrentIndex(m_history.Selected());
    } else {
        setCurrentIndex(-1);
        setEditText(edit);
    }
}

void CHistoryCombo::SetText(const QString& text) {
    m_history.SetEditText(text);
    const QSignalBlocker block(this);
    setCurrentIndex(-1);
    setEditText(text);
}

void CHistoryCombo::TakeEditText() {
    if (currentText() != m_history.EditText())
        m_history.SetEditText(currentText());
}

void CHistoryCombo::AddToHistory(const QString& text) {
    TakeEditText();
    const QString edit = currentText();
    m_history.AddToHistory(text);
    // The entry went to the top; the text being typed stays as it is.
    if (text.trimmed() != edit)
        m_history.SetEditText(edit);
    ShowHistory();
}

void CHistoryCombo::LoadHistory(const ISettingsStore& store, bool restoreCurrentText) {
    m_history.LoadHistory(store, restoreCurrentText);
    ShowHistory();
}

void CHistoryCombo::SaveHistory(ISettingsStore& store) {
    TakeEditText();
    m_history.SaveHistory(store);
    ShowHistory();
}

void CHistoryCombo::ClearHistory(ISettingsStore* store, bool deleteStored) {
    TakeEditText();
    const QString edit = currentText();
    m_history.ClearHistory(store, deleteStored);
    m_history.SetEditText(edit);
    ShowHistory();
}

void CHistoryCombo::SetMaxEntries(int maximum) {
    m_history.SetMaxEntries(maximum);
    ShowHistory();
}

void CHistoryCombo::SetNotFound(bool on) {
    if (m_history.NotFound == on)
        return;
    m_history.NotFound = on;
    // The box's own palette: styles draw the edit part of a combo box from it.
    QPalette marked = m_normalPalette;
    if (on)
        marked.setColor(QPalette::Base, NotFoundColour());
    setPalette(marked);
    update();
}

void CHistoryCombo::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening the drop-down list is not leaving the box.
    if (event->reason() != Qt::PopupFocusReason && !currentText().trimmed().isEmpty())
        AddToHistory(currentText());
}
