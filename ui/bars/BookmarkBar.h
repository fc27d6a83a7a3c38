#pragma once

#include <QWidget>

class CRodoRuveItem;
class QLabel;

// The bookmark bar docked on the right: the selected bookmark at a glance.
class CBookmarkBar final : public QWidget {
    Q_OBJECT
public:
    explicit CBookmarkBar(QWidget* parent = nullptr);
    void ShowBookmark(const CRodoRuveItem* bookmark);

private:
    QLabel* m_name;
    QLabel* m_url;
    QLabel* m_description;
};
