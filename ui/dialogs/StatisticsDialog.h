#pragma once

#include <QDialog>

#include <array>
#include <functional>

class CBookmarkDocument;
class ISignInControl;
class QLabel;
class QPushButton;

// "Statistics": the figures of the open bookmark file. The two lines about stored log-on
// details show only while signed in; signed out, a note and "Sign in..." stand in their place
// (without a master password, a note saying so and "Set master password...").
class CStatisticsDialog : public QDialog {
    Q_OBJECT
public:
    enum class Line { Folders, Bookmarks, DistinctUrls, Duplicates, WithUserNames, WithPasswords };
    static constexpr int LineCount = 6;

    // signIn may be null (the sign-in button is then disabled); showDuplicates runs the
    // duplicate URL check over the given window (the button is disabled without it).
    CStatisticsDialog(const CBookmarkDocument& doc, ISignInControl* signIn,
                      std::function<void(QWidget*)> showDuplicates, QWidget* parent = nullptr);

    // Reads the figures and the sign-in state again.
    void Refresh();

    static QString LabelText(Line line);
    QString FigureText(Line line) const;
    bool IsLineShown(Line line) const;
    QLabel* SignInNote() const { return m_note; }
    QPushButton* SignInButton() const { return m_signIn; }
    QPushButton* SignOutButton() const { return m_signOut; }
    QPushButton* DuplicatesButton() const { return m_duplicates; }

private:
    void OnSignIn();
    void OnSignOut();
    void OnDuplicates();

    const CBookmarkDocument& m_doc;
    ISignInControl* m_control;
    std::function<void(QWidget*)> m_showDuplicates;
    std::array<QLabel*, LineCount> m_labels{};
    std::array<QLabel*, LineCount> m_figures{};
    QLabel* m_note = nullptr;
    QPushButton* m_signIn = nullptr;
    QPushButton* m_signOut = nullptr;
    QPushButton* m_duplicates = nullptr;
};
