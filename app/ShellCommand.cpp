/*
 * Runs commands that another instance hands over. The factory builds the add-URLs command, which
 * splits its text into pairs and delivers them to the target.
 */
#include "app/ShellCommand.h"

#include "common/CommandIds.h"

bool CAddUrlsShellCommand::Execute() {
    std::vector<UrlListText::Pair> pairs;
    if (!m_target || !UrlListText::Split(m_strUrls, pairs))
        return false;
    m_target->BringToFront();
    // If every URL was empty, no pair is left, but the window still comes forward.
    if (!pairs.empty())
        m_target->AddUrls(pairs);
    return true;
}

int CAddUrlsShellCommand::Id() const {
    return Cmd::AddUrlsShellCommand;
}

namespace ShellCommandFactory {

std::unique_ptr<IShellCommand> Create(int id, IAddUrlsTarget* target) {
    if (id == Cmd::AddUrlsShellCommand)
        return std::make_unique<CAddUrlsShellCommand>(target);
    return nullptr;
}

} // namespace ShellCommandFactory
