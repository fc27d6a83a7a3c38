/*
 * Launch opens the Bookmarks list one by one through OpenBookmark, which picks a way for each
 * resolved browser id. file: URLs go to xdg-open and Chromium-family ids to the command line with
 * mode switches. Ids 7, 12 and 17 go to OpenInFirefox, and the rest to DDE, which fails here, so
 * the plain command line runs. StartBrowser finds the program in the catalogue, and MakeArguments
 * keeps the URL as one argument of its own. A successful open counts a visit, notifies the parent
 * folder and marks the document changed.
 */
#include "browsers/BookmarkLauncher.h"

#include "common/DateTime.h"
#include "common/Prompter.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"

namespace {

constexpr int kStringCouldNotOpen = 140;
constexpr int kStringAskBigOpen = 214;
constexpr int kOperaStartWaitMs = 3000;
constexpr int kNextBookmarkWaitMs = 1000;

using BrowserCatalogue::Family;

// Only the entries from 32839 onward name a fixed browser id, and CommandBrowser reads only that
// range. Command walks this list in order, so a repeated number would hide its later entry.
QList<SLaunchCommand> MakeCommands() {
    return {
        {32785, -1, -1, false},
        {32786, -1, CBookmarkLauncher::NewWindow, false},
        {33532, -1, CBookmarkLauncher::NewTab, false},
        {32923, -1, CBookmarkLauncher::NewTab, true},
        {32839, 1, 0, false},
        {32840, 2, 0, false},
        {32841, 4, 0, false},
        {32842, 3, 0, false},
        {32843, 6, 0, false},
        {32844, 5, 0, false},
        {32845, 0, 0, false},
        {32870, 0, 1, false},
        {32871, 1, 1, false},
        {32872, 2, 1, false},
        {32873, 4, 1, false},
        {32874, 3, 1, false},
        {32875, 6, 1, false},
        {32876, 5, 1, false},
        {32877, 7, 0, false},
        {32878, 7, 1, false},
        {32879, 8, 0, false},
        {32880, 9, 0, false},
        {32881, 10, 0, false},
        {32882, 1, 2, false},
        {32883, 8, 1, false},
        {32884, 0, 2, false},
        {32885, 7, 2, false},
        {32886, 11, 0, false},
        // The browsers Linux users run that the older list lacks.
        {32887, 13, 0, false},
        {32888, 14, 0, false},
        {32889, 15, 0, false},
        {32890, 16, 0, false},
        {32891, 17, 0, false},
    };
}

bool IsFileUrl(const QString& url) {
    return url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

} // namespace

CBookmarkLauncher::CBookmarkLauncher(const CBrowserCatalogue& catalogue, ILauncherHost& host,
                                     IPrompter* prompter, CBookmarkDocument* doc)
    : m_catalogue(catalogue), m_host(host), m_prompter(prompter), m_doc(doc) {}

CBookmarkLauncher::~CBookmarkLauncher() = default;

const QList<SLaunchCommand>& CBookmarkLauncher::Commands() {
    // Built once on first use and kept for the program's life, so Command can return pointers into
    // it.
    static const QList<SLaunchCommand> commands = MakeCommands();
    return commands;
}

const SLaunchCommand* CBookmarkLauncher::Command(int command) {
    for (const SLaunchCommand& c : Commands())
        if (c.Command == command)
            return &c;
    return nullptr;
}

int CBookmarkLauncher::CommandBrowser(int command) {
    const SLaunchCommand* c = Command(command);
    // The range check leaves out the first four commands, whose browser is -1 anyway, and any
    // other number: 32786 gives -1, 32840 gives 2.
    return c && command >= 32839 && command <= 32900 ? c->Browser : -1;
}

bool CBookmarkLauncher::Launch() {
    if (Bookmarks.isEmpty())
        return true;
    const COptionsValues* options = m_catalogue.Options();
    // Question 214 with the count is asked only when the option is on, the list reaches
    // AskBigOpenVal and a prompter exists; any answer but Yes opens nothing and returns false.
    if (options && options->AskBigOpen && Bookmarks.size() >= options->AskBigOpenVal &&
        m_prompter &&
        m_prompter->Ask(kStringAskBigOpen, {QString::number(Bookmarks.size())},
                        PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return false;

    bool opened = OpenBookmark(Bookmarks.first());
    // The resolved browser of the first bookmark alone decides the 3000 ms Opera pause, so a
    // starting Opera can take the pages that follow.
    if (Bookmarks.size() > 1 && ResolveBrowser(*Bookmarks.first()) == BrowserCatalogue::kOpera)
        m_host.Wait(kOperaStartWaitMs);
    // A failed first bookmark, or a list of one, ends the launch here.
    if (!opened || Bookmarks.size() == 1)
        return opened;
    // The remaining bookmarks go to new tabs whatever Mode was, each after a 1000 ms wait. Mode
    // stays NewTab after Launch returns. The first failure stops the loop, its message already
    // shown by OpenBookmark.
    Mode = NewTab;
    for (qsizetype i = 1; i < Bookmarks.size(); ++i) {
        m_host.Wait(kNextBookmarkWaitMs);
        opened = OpenBookmark(Bookmarks.at(i));
        if (!opened)
            break;
    }
    return opened;
}

int CBookmarkLauncher::ResolveBrowser(const CBookmark& bookmark) const {
    // Whatever ResolvePreferred returns: a result still kPreferred becomes 0, and kSystemDefault
    // becomes the id of the recognised default browser when there is one, else stays
    // kSystemDefault.
    int id = m_catalogue.ResolvePreferred(UseOverride ? Browser : bookmark.Browser);
    if (id == BrowserCatalogue::kPreferred)
        id = 0;
    if (id == BrowserCatalogue::kSystemDefault && m_catalogue.DefaultBrowser())
        id = m_catalogue.DefaultBrowser()->Id;
    return id;
}

bool CBookmarkLauncher::OpenBookmark(CBookmark* bookmark) {
    if (!bookmark)
        return false;
    bool opened = false;
    if (IsFileUrl(bookmark->Url())) {
        opened = OpenWithXdgOpen(bookmark->Url());
    } else {
        const int id = ResolveBrowser(*bookmark);
        // Ids 1 and 4 start from the command line in NewWindow mode and otherwise try ways that
        // fail here; id 5 never opens through this switch.
        switch (id) {
        case 1:
            opened = Mode == NewWindow ? OpenViaCommandLine(bookmark, id, {})
                                       : OpenInInternetExplorer(bookmark);
            break;
        case 4:
            opened = Mode == NewWindow ? OpenViaCommandLine(bookmark, id, SwitchesFor(id, Mode))
                                       : OpenViaDde(bookmark, id);
            break;
        case 5: // its automation object does not exist here
            opened = false;
            break;
        case 7:
        case 12:
        case 17:
            opened = OpenInFirefox(bookmark);
            break;
        default:
            if (BrowserCatalogue::FamilyOf(id) == Family::Chromium)
                opened = OpenViaCommandLine(bookmark, id, SwitchesFor(id, Mode));
            else
                opened = OpenViaDde(bookmark, id);
            break;
        }
        // Any failed way gets one last start from the command line without switches; for id 5 that
        // is the only start.
        if (!opened)
            opened = OpenViaCommandLine(bookmark, id, {});
    }
    // Each failed bookmark shows one warning; counting the visit and minimizing happen only after
    // a success.
    if (!opened) {
        if (m_prompter)
            m_prompter->Ask(kStringCouldNotOpen, {}, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    CountVisit(bookmark);
    const COptionsValues* options = m_catalogue.Options();
    if (options && options->MinOnOpenBM)
        m_host.MinimizeMainWindow();
    return true;
}

void CBookmarkLauncher::CountVisit(CBookmark* bookmark) {
    ++bookmark->Visits;
    bookmark->LastVisit = COleDateTime::GetCurrentTime();
    // A bookmark without a parent folder raises no folder events but is still marked changed in
    // the document.
    if (CFolder* folder = bookmark->Parent) {
        folder->RaiseBookmarkVisited(bookmark);
        folder->RaiseBookmarkChanged(bookmark);
    }
    if (m_doc)
        m_doc->MarkChanged(bookmark);
}

bool CBookmarkLauncher::OpenViaDde(CBookmark*, int) {
    return false; // no DDE servers on this platform
}

bool CBookmarkLauncher::OpenInInternetExplorer(CBookmark*) {
    return false; // no Internet Explorer window with an automation object here
}

bool CBookmarkLauncher::OpenInFirefox(CBookmark* bookmark) {
    // Only same-window mode tries DDE first; since DDE fails here, it falls through to the command
    // line without switches.
    if (Mode == NewWindow || Mode == NewTab) {
        const int id = ResolveBrowser(*bookmark);
        return OpenViaCommandLine(bookmark, id, SwitchesFor(id, Mode));
    }
    return OpenViaDde(bookmark, ResolveBrowser(*bookmark)) ||
           OpenViaCommandLine(bookmark, ResolveBrowser(*bookmark), {});
}

bool CBookmarkLauncher::OpenViaCommandLine(CBookmark* bookmark, int browserId,
                                           const QStringList& switches) {
    return bookmark && StartBrowser(browserId, switches, bookmark->Url());
}

QStringList CBookmarkLauncher::SwitchesFor(int browserId, int mode) {
    switch (BrowserCatalogue::FamilyOf(browserId)) {
    case Family::Firefox:
        if (mode == NewWindow)
            return {QStringLiteral("--new-window")};
        if (mode == NewTab)
            return {QStringLiteral("--new-tab")};
        return {};
    case Family::Chromium:
        // A plain URL opens a tab in the last active window.
        if (mode == NewWindow)
            return {QStringLiteral("--new-window")};
        return {};
    case Family::Other:
        break;
    }
    return {};
}

std::optional<QStringList>
CBookmarkLauncher::MakeArguments(Family family, const QStringList& switches, const QString& url) {
    // An empty URL, or one holding a NUL, cannot travel as one argument, so nothing starts.
    if (url.isEmpty() || url.contains(QChar(0)))
        return std::nullopt;
    QStringList args = switches;
    // Example: "-x" with Chromium switches gives the switches, "--", "-x"; for the Firefox or
    // Other family the URL is refused, since only Chromium gets the "--".
    if (url.startsWith(u'-')) {
        if (family != Family::Chromium)
            return std::nullopt;
        args << QStringLiteral("--");
    }
    args << url;
    return args;
}

bool CBookmarkLauncher::StartBrowser(int browserId, const QStringList& switches,
                                     const QString& url) {
    QString program;
    const auto& found = m_catalogue.DefaultBrowser();
    if (browserId == BrowserCatalogue::kSystemDefault)
        return OpenWithXdgOpen(url); // the desktop knows how to reach its default browser
    program = m_catalogue.GetBrowserLocation(browserId);
    // The default browser recognised as a catalogue entry without a location of its own.
    if (program.isEmpty() && found && found->Id == browserId)
        program = found->Location;
    // No program for the id: false. The switchless retry in OpenBookmark reaches this same lookup
    // and fails too, so message 140 shows.
    if (program.isEmpty())
        return false;
    const auto args = MakeArguments(BrowserCatalogue::FamilyOf(browserId), switches, url);
    return args && m_host.StartProgram(program, *args);
}

bool CBookmarkLauncher::OpenWithXdgOpen(const QString& url) {
    const QString program = m_catalogue.Environment().FindOnPath(QStringLiteral("xdg-open"));
    // xdg-open takes no "--": a URL that looks like a switch is refused.
    const auto args = MakeArguments(Family::Other, {}, url);
    // An empty path when xdg-open is not on PATH makes the open fail before anything starts.
    return !program.isEmpty() && args && m_host.StartProgram(program, *args);
}
