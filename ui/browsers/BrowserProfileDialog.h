#pragma once

#include "ui/base/Dialog.h"
#include "ui/browsers/BrowserLocationEditor.h"

class CPortablePathResolver;
class IFileChooser;
class IPrompter;
class QLineEdit;
class QPushButton;

// "Browser Profile": the program location of one browser, typed or chosen with Browse. In
// portable mode a location is made relative to the program folder where possible. OK refuses
// a location that names no existing file (an empty one is accepted).
class CBrowserProfileDialog final : public CDialog {
    Q_OBJECT
public:
    struct SContext {
        bool portable = false;
        const CPortablePathResolver* resolver = nullptr; // nullptr: paths as typed
        IPrompter* prompter = nullptr;                   // nullptr: message boxes
        IFileChooser* fileChooser = nullptr;             // nullptr: the file dialog
    };

    CBrowserProfileDialog(const QString& name, const QString& location, SContext context,
                          QWidget* parent = nullptr);

    // The location as OK took it.
    QString Location() const { return m_result; }
    QLineEdit* LocationBox() const { return m_location; }

    void Browse();

protected:
    bool Validate() override;

private:
    SContext m_context;
    QLineEdit* m_name;
    QLineEdit* m_location;
    QPushButton* m_browse;
    QString m_result;
};

namespace BrowserProfile {

// The Browser Profile dialog over parent for one browser of the catalogue: the location as OK
// took it, or nothing when cancelled.
std::optional<QString> EditInDialog(int browserId, const QString& location,
                                    const CBrowserProfileDialog::SContext& context,
                                    QWidget* parent);

} // namespace BrowserProfile
