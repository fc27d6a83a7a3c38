#pragma once

#include "ui/base/Dialog.h"

#include <QColor>
#include <QStringList>

#include <functional>
#include <optional>

class CHighlightItem;
class CHighlightManager;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

// "Customize Highlights": the document's styles, each row drawn in its own colours and font.
// Every change reaches the manager at once (raising HighlightChanged where the manager does);
// there is nothing to cancel.
class CHighlightManagerDialog final : public CDialog {
    Q_OBJECT
public:
    static constexpr int ResourceId = 166;
    // The platform's colour dialog: the colour chosen, none when cancelled.
    using ChooseColor = std::function<std::optional<QColor>(QWidget* parent, const QString& title)>;

    // families: the font families offered after "<Default>" (names beginning with "@" are left
    // out); chooseColor may be empty (then QColorDialog).
    CHighlightManagerDialog(CHighlightManager& mgr, const QStringList& families,
                            ChooseColor chooseColor, QWidget* parent = nullptr);

    // The style whose row was chosen last; none when the list is empty.
    CHighlightItem* Current() const;
    void SetCurrentRow(int row);

    QListWidget* List() const { return m_list; }
    QComboBox* FaceBox() const { return m_face; }

    // "&Add", "&Delete", "&Rename".
    void AddStyle();
    void DeleteCurrent();
    void RenameCurrent();
    // The end of a rename (the list's editor calls it; tests call it directly).
    void EndRename(int row, const QString& text);
    // The swatches: "Font:" (text) and "Background:".
    void ChooseTextColor();
    void ChooseBackColor();
    // An entry of the face list chosen (0 is "<Default>").
    void ChooseFace(int index);
    // A style check box changed.
    void SetStyleBit(quint32 bit, bool on);

private:
    void Reload();
    void ShowRow(int row);
    void ShowCurrent();
    void PaintSwatch(QPushButton* swatch, const QColor& color);

    CHighlightManager& m_mgr;
    ChooseColor m_chooseColor;
    QStringList m_faces;
    QListWidget* m_list;
    QPushButton* m_delete;
    QPushButton* m_rename;
    QComboBox* m_face;
    QPushButton* m_textSwatch;
    QPushButton* m_backSwatch;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_underline;
    QCheckBox* m_strikeout;
    int m_current = -1;
    bool m_showing = false;
};
