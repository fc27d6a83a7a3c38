#pragma once

#include "common/CommandIds.h"
#include "ui/webcheck/BookmarkCheckDialog.h"
#include "webcheck/UpdateCheck.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class CWindowContext;
class CBookmark;
class CUpdateCheckDialog;

// The window's web checks: the dead link checks (all bookmarks 33401, unchecked 33411,
// previous failures 33408, the list's selection 33413, the open folder 33410), each a modal
// "Dead Link Check" after which the document is marked modified, and "Check for &updates"
// (33412) with its one window for the whole run.
class CWebCheckCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int CheckAll = Cmd::LinkCheck;
    static constexpr int CheckFailures = Cmd::LinkCheckFailures;
    static constexpr int CheckFolder = Cmd::LinkCheckFolder;
    static constexpr int CheckUnchecked = Cmd::LinkCheckUnchecked;
    static constexpr int CheckForUpdates = Cmd::CheckForUpdates;
    static constexpr int CheckSelected = Cmd::LinkCheckSelected;

    explicit CWebCheckCommands(CWindowContext& frame);
    ~CWebCheckCommands() override;

    // The launcher's "open one bookmark"; without it the open buttons are disabled.
    void SetOpener(std::function<void(CBookmark*)> open) { m_open = std::move(open); }
    // The bookmark properties sheet; without it "P&roperties" is disabled.
    void SetPropertiesEditor(std::function<bool(QWidget*, CBookmark*)> edit) {
        m_properties = std::move(edit);
    }
    // Tests: fewer executors, and a hook that gets the dialog before its modal loop (it may
    // drive the dialog and close it).
    void SetExecutorCount(int n) { m_executors = n; }
    void SetDialogHook(std::function<void(CBookmarkCheckDialog&)> hook) {
        m_hook = std::move(hook);
    }
    // Tests: how the update check reaches its server (before its first use).
    void SetUpdateConfig(CUpdateCheckConfig config) { m_updateConfig = std::move(config); }

    // Runs a check over the bookmarks (the dialog, modal); returns the dialog's result.
    int RunCheck(const QList<CBookmark*>& bookmarks);
    // "Check for &updates".
    void CheckUpdates();
    CUpdateCheckDialog* UpdateCheck() const { return m_update.get(); }

private:
    void Register();

    CWindowContext& m_window;
    std::function<void(CBookmark*)> m_open;
    std::function<bool(QWidget*, CBookmark*)> m_properties;
    std::function<void(CBookmarkCheckDialog&)> m_hook;
    int m_executors = 0;
    CUpdateCheckConfig m_updateConfig;
    std::unique_ptr<CUpdateCheckDialog> m_update;
};
