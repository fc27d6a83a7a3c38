#pragma once

#include "ui/properties/AddBookmarkSheet.h"

#include <QWidget>

class IPrompter;
class QLineEdit;

// The bookmark fields the add-bookmark dialog shows while the program has no properties sheet
// to embed: the name and the URL. It cannot fetch a page's name; RetrieveName only counts.
class CPlainAddBookmarkSheet final : public QWidget, public IAddBookmarkSheet {
    Q_OBJECT
public:
    // prompter may be null: a refused value then only takes the focus.
    explicit CPlainAddBookmarkSheet(IPrompter* prompter, QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    void ResetToNewBookmark() override;
    void SetNameAndUrl(const QString& name, const QString& url) override;
    QString Url() const override;
    void RetrieveName() override { ++m_retrievals; }
    // A bookmark needs a URL; the name may be empty.
    bool Store(CBookmark& bookmark) override;
    void SetUrlChanged(std::function<void()> changed) override {
        m_urlChanged = std::move(changed);
    }

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* UrlEdit() const { return m_url; }
    int Retrievals() const { return m_retrievals; }

    // The factory the add-bookmark dialog uses by default.
    static AddBookmarkSheetFactory Factory(IPrompter* prompter);

private:
    IPrompter* m_prompter;
    QLineEdit* m_name;
    QLineEdit* m_url;
    std::function<void()> m_urlChanged;
    int m_retrievals = 0;
};
