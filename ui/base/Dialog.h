#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ISettingsStore;

// The dialog base of the program's own dialogs. Besides the framework's dialog it can run
// modeless (OK validates and closes without a modal loop) and delete itself once it is closed:
// then it clears its owner's reference to it and deletes the objects it owns.
//
//     auto* dlg = new CSomeDialog(...);
//     dlg->SetModeless(true);
//     dlg->SetAutoDelete(true);
//     dlg->SetOwnerReference(m_someDialog); // m_someDialog is a CSomeDialog* member
//     m_someDialog = dlg;
//     dlg->Open();
class CDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDialog(int resourceId, QWidget* parent = nullptr);
    ~CDialog() override;

    int ResourceId() const { return m_resourceId; }

    // Set by the creator before the dialog is shown.
    void SetModeless(bool modeless) { m_modeless = modeless; }
    bool IsModeless() const { return m_modeless; }
    void SetAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
    bool IsAutoDelete() const { return m_autoDelete; }

    // The place outside the dialog that holds it; set to nullptr when the dialog deletes
    // itself (or is deleted by anyone else).
    template <class T> void SetOwnerReference(T*& slot) {
        m_clearOwner = [&slot] { slot = nullptr; };
    }
    void SetOwnerReference(std::function<void()> clear) { m_clearOwner = std::move(clear); }

    // Objects the dialog deletes together with itself.
    template <class T> T* Own(std::unique_ptr<T> object) {
        T* raw = object.release();
        m_owned.emplace_back(raw, [](void* p) { delete static_cast<T*>(p); });
        return raw;
    }
    std::size_t OwnedCount() const { return m_owned.size(); }

    // Modeless: shows the dialog and returns at once (0). Otherwise runs the modal loop and
    // returns its result.
    int Open();

    // OK: takes and checks the controls' values (Validate); when they are good the dialog
    // closes, ending the modal loop or, modeless, simply going away.
    void accept() override;

protected:
    // Takes the controls' values into the dialog's data; false (after telling the user and
    // putting the focus on the box at fault) keeps the dialog open.
    virtual bool Validate() { return true; }

private:
    void OnFinished();
    void ReleaseOwned();

    int m_resourceId;
    bool m_modeless = false;
    bool m_autoDelete = false;
    std::function<void()> m_clearOwner;
    std::vector<std::unique_ptr<void, void (*)(void*)>> m_owned;
};

// Runs a dialog of ours to its end and returns its result: modally, or, when a test gives a
// hook, modeless with the hook driving it (a dialog the hook leaves open is cancelled).
template <class Dialog> int RunDialog(Dialog& dialog, const std::function<void(Dialog&)>& hook) {
    if (!hook)
        return dialog.Open();
    dialog.SetModeless(true);
    dialog.Open();
    hook(dialog);
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

// A resizable dialog: its Qt layouts move and stretch the controls; the dialog keeps a
// minimum size (by default its size when it is first shown, before any saved size is
// applied) and optionally a maximum size.
class CSizableDialog : public CDialog {
    Q_OBJECT
public:
    explicit CSizableDialog(int resourceId, QWidget* parent = nullptr);

    // A dialog may set its own limits (for example while it is built); a limit set this way
    // replaces the size-at-first-show rule.
    void SetMinTrackSize(QSize size);
    void SetMaxTrackSize(QSize size);
    std::optional<QSize> MinTrackSize() const { return m_minTrack; }
    std::optional<QSize> MaxTrackSize() const { return m_maxTrack; }

protected:
    void showEvent(QShowEvent* event) override;
    // Runs once, at the first show, after the tracking sizes are fixed and before the window
    // appears: the place for a derived dialog to move or resize itself.
    virtual void OnFirstShow() {}

private:
    std::optional<QSize> m_minTrack;
    std::optional<QSize> m_maxTrack;
    bool m_shown = false;
};

// A resizable dialog that keeps its rectangle in the settings store: under the value
// "QzPersistDlg<resource id>" of the section it names, as the text "left top right bottom".
// When it opens with a saved rectangle it takes the saved position and size (each by its
// flag; with the position off it is centred over its owner). The left and top edges read back
// are kept at least 100 pixels inside the right and bottom of the available desktop. The
// rectangle is saved when the dialog is destroyed (by its flag).
class CPersistDialog : public CSizableDialog {
    Q_OBJECT
public:
    // store may be nullptr: nothing is restored or saved.
    CPersistDialog(int resourceId, QString section, ISettingsStore* store,
                   QWidget* parent = nullptr);
    ~CPersistDialog() override;

    void SetRestorePosition(bool on) { m_restorePosition = on; }
    void SetRestoreSize(bool on) { m_restoreSize = on; }
    void SetSaveOnDestroy(bool on) { m_saveOnDestroy = on; }
    bool RestorePosition() const { return m_restorePosition; }
    bool RestoreSize() const { return m_restoreSize; }
    bool SaveOnDestroy() const { return m_saveOnDestroy; }

    QString ValueName() const;
    const QString& Section() const { return m_section; }

    // The stored rectangle as read back (edges capped), if any.
    std::optional<QRect> ReadSavedRect() const;
    // Writes the dialog's current rectangle.
    void SaveRect() const;

    // The text form "left top right bottom" and back (nullopt for a malformed text).
    static QString FormatRect(const QRect& rect);
    static std::optional<QRect> ParseRect(const QString& text);
    // Caps the left and top edges at the available desktop's right and bottom minus 100.
    static QRect CapToDesktop(QRect rect, const QRect& desktop);

protected:
    void OnFirstShow() override;

private:
    QRect AvailableDesktop() const;

    QString m_section;
    ISettingsStore* m_store;
    bool m_restorePosition = true;
    bool m_restoreSize = true;
    bool m_saveOnDestroy = true;
    bool m_wasShown = false;
};
