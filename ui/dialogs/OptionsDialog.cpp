/*
 * Builds the Options dialog over a copy of the values, with one tab per page in Page order plus an
 * optional Browser Sync tab from the context. A file-level QPointer remembers the dialog last
 * built, so Run only raises an open dialog instead of starting a second. OK goes through Validate,
 * which asks each page in order to store into the copy and stops at the first refusal. Run copies
 * the values back only when the dialog was accepted.
 */
#include "ui/dialogs/OptionsDialog.h"

#include "ui/dialogs/HotKeyWayBox.h"
#include "ui/dialogs/OptionsBrowserPage.h"
#include "ui/dialogs/OptionsFields.h"
#include "ui/dialogs/OptionsPages.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// QPointer turns null by itself when the dialog is destroyed; the destructor also clears it, but
// only while it still points at that dialog.
QPointer<COptionsDialog> s_current;
}

COptionsDialog::COptionsDialog(const COptionsValues& values, const COptionsDialogContext& context,
                               QWidget* parent)
    : CPersistDialog(kResourceId, QStringLiteral("Settings"), context.store, parent),
      m_values(values), m_context(context) {
    setWindowTitle(QStringLiteral("Options"));
    setObjectName(QStringLiteral("Options"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("OptionsPages"));
    m_tabs->setAccessibleName(QStringLiteral("Options pages"));
    // The hotkey page gets the way box below its own controls, built from the context's strings.
    m_hotkeys = new COptionsHotkeyPage(m_values, m_tabs);
    m_hotkeys->AddBelow(new CHotKeyWayBox(m_context.hotKeyWay, m_context.programPath,
                                          m_context.keyTypingWay, m_hotkeys));
    // Also kept in its own member for Browsers(), besides its slot in m_pages.
    m_browsers = new COptionsBrowserPage(m_values, m_context, m_tabs);
    m_pages[GeneralPage] = new COptionsGeneralPage(m_values, m_context, m_tabs);
    m_pages[BookmarkPage] = new COptionsBookmarkPage(m_values, m_tabs);
    m_pages[BrowserPage] = m_browsers;
    m_pages[SearchPage] = new COptionsSearchPage(m_values, m_context, m_tabs);
    m_pages[HotkeyPage] = m_hotkeys;
    m_pages[StartupPage] = new COptionsStartupPage(m_values, m_context.portable, m_tabs);
    // Titles follow the Page enum; "&&" shows one ampersand instead of marking a mnemonic.
    static const char* const kTitles[kPageCount] = {
        "General", "Bookmark && folder", "Browser", "Search", "Hotkey", "Startup"};
    for (int i = 0; i < kPageCount; ++i)
        m_tabs->addTab(m_pages[i], QString::fromLatin1(kTitles[i]));
    // The sync tab comes after the six, is not in m_pages and so is never asked to Store.
    if (m_context.browserSyncPage)
        if (QWidget* page = m_context.browserSyncPage(m_tabs))
            m_tabs->addTab(page, QStringLiteral("Browser Sync"));
    // An out-of-range StartPage is clamped: 9 opens Startup, -1 opens General.
    m_tabs->setCurrentIndex(std::clamp(values.StartPage, 0, kPageCount - 1));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);

    s_current = this;
}

COptionsDialog::~COptionsDialog() {
    if (s_current == this)
        s_current = nullptr;
}

COptionsDialog* COptionsDialog::Current() {
    return s_current.data();
}

bool COptionsDialog::BringCurrentToFront() {
    COptionsDialog* current = Current();
    // A hidden dialog counts as none, so Run builds a new one.
    if (!current || !current->isVisible())
        return false;
    current->raise();
    current->activateWindow();
    return true;
}

bool COptionsDialog::Run(QWidget* parent, COptionsValues& values,
                         const COptionsDialogContext& context) {
    if (BringCurrentToFront())
        return false;
    COptionsDialog dialog(values, context, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The caller's values change only after OK passed Validate.
    values = dialog.Values();
    return true;
}

void COptionsDialog::OnFirstShow() {
    CPersistDialog::OnFirstShow();
    raise();
    activateWindow();
}

bool COptionsDialog::Validate() {
    // Without a context prompter, CPrompterRef owns a message-box prompter for this call.
    OptionsFields::CPrompterRef prompter(m_context, this);
    for (COptionsPage* page : m_pages)
        if (!page->Store(m_values, *prompter))
            return false;
    // The dialog rules run only after every page has stored, so they see all the pages' values
    // together.
    m_values.ApplyDialogRules(m_context.portable);
    return true;
}
