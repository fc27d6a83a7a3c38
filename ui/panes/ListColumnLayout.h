#pragma once

#include <QList>
#include <QString>

#include <map>

class ISettingsStore;
class QHeaderView;

// One column of the bookmark list as a layout keeps it.
struct CListColumn {
    static constexpr quint32 Visible = 0x1;
    static constexpr quint32 SortAscending = 0x2;

    int Id = 0;
    QString Title;
    int Width = 100;
    int Align = 0; // 0 left, 1 right
    quint32 Flags = Visible | SortAscending;
};

// The columns of the bookmark list as the user arranged them for one kind of folder: their
// order (column ids), each column's title, width, alignment, visibility and remembered sort
// direction, and the view style. Two layouts exist: "ColLayout0" for ordinary folders and
// "ColLayout1" for the Search Results folder.
//
// The list's model has one section per column id (section n is column n), so a header
// section always remembers its column id; ApplyLayout shows the visible columns in layout
// order and hides the others.
class CListColumnLayout {
public:
    static constexpr int ReportStyle = 1;

    // The defaults: ordinary folders, and the Search Results folder (Folder second).
    static CListColumnLayout OrdinaryDefaults();
    static CListColumnLayout SearchResultsDefaults();
    // The titles and default widths of the fourteen columns.
    static QString DefaultTitle(int id);
    static int DefaultWidth(int id);
    static int DefaultAlign(int id);

    // Appends the column's id to the order and stores the column.
    void AddColumn(const CListColumn& column);

    const QList<int>& Order() const { return m_order; }
    // The visible columns in layout order.
    QList<int> VisibleOrder() const;
    const CListColumn* Column(int id) const;
    bool IsVisible(int id) const;
    void SetVisible(int id, bool visible);
    bool IsAscending(int id) const;
    void SetAscending(int id, bool ascending);
    int Width(int id) const;
    int ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(int style) { m_viewStyle = style & 0x3; }

    // The header shows the visible columns in layout order with their widths; the hidden ones
    // are hidden (after the visible ones).
    void ApplyLayout(QHeaderView& header) const;
    // Takes the order of the visible columns from the header's display order, followed by the
    // hidden columns in their previous order, and each visible column's width.
    void CaptureLayout(const QHeaderView& header);

    // Per column id (upper-case hexadecimal): "C%Xcx" the width, "C%Xflg" the flags; "L2R" the
    // order as 32-bit little-endian ids (taken only with one id per column); "Type" the view
    // style (low 2 bits). A missing value keeps what the layout holds.
    void LoadLayout(const ISettingsStore& store, const QString& section);
    void SaveLayout(ISettingsStore& store, const QString& section) const;

    // The column's ascending flag is flipped when it is the current sort column, else kept;
    // returns the flag.
    bool ToggleSortDirection(int id, int currentSortColumn);

private:
    QList<int> m_order;
    std::map<int, CListColumn> m_columns;
    int m_viewStyle = ReportStyle;
};
