#pragma once

#include "common/CommandIds.h"

#include <QObject>

#include <functional>
#include <memory>

class CWindowContext;
class CPrintDialog;
class QPrinter;
class QWidget;

// "&Print..." (57607) and "Page set&up..." (57605): the print dialog, the walk over the
// chosen range, the printed list; the page setup dialog over the print settings.
class CPrintCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int Print = Cmd::Print;
    static constexpr int PageSetup = Cmd::PageSetup;

    explicit CPrintCommands(CWindowContext& frame);

    // "&Print...": false when cancelled or when the job could not start.
    bool PrintCommand();
    // "Page set&up...": true when the settings were changed.
    bool PageSetupCommand(QWidget* parent = nullptr);
    // Prints the range of the window's selected folder with the settings now.
    bool PrintRange(QPrinter& printer, int range);
    // The print preview of a range (QPrintPreviewDialog), modal.
    void Preview(int range, QWidget* parent);

    // Tests: a hook that gets the print dialog before its modal loop (it may close it).
    void SetDialogHook(std::function<void(CPrintDialog&)> hook) { m_hook = std::move(hook); }

private:
    CWindowContext& m_window;
    std::function<void(CPrintDialog&)> m_hook;
};
