#pragma once

#include "app/UrlListText.h"

#include <QString>

#include <memory>
#include <vector>

// Where the add-URLs command delivers its pages: the main window of the running instance and its
// add-bookmarks-from-a-list flow (URL picker, then the add-bookmark dialog).
class IAddUrlsTarget {
public:
    virtual ~IAddUrlsTarget() = default;

    // Brings the main window to the foreground.
    virtual void BringToFront() = 0;
    // Adds bookmarks for the pairs (never empty). With one pair the picker is skipped.
    virtual void AddUrls(const std::vector<UrlListText::Pair>& pairs) = 0;
};

// A command that one instance of the program hands to another. Destroying the object is the
// destroy operation.
class IShellCommand {
public:
    virtual ~IShellCommand() = default;

    // Runs the command; true when it ran.
    virtual bool Execute() = 0;
    // The command number (the dwData of the hand-over record).
    virtual int Id() const = 0;
    // The argument as text, and back.
    virtual QString ArgumentToText() const = 0;
    virtual void SetArgumentFromText(const QString& text) = 0;
};

// Adds the pages of a URL list text as bookmarks (command 33570).
class CAddUrlsShellCommand final : public IShellCommand {
public:
    // target may be null for a command that is only carried to another instance; such a command
    // does not run here.
    explicit CAddUrlsShellCommand(IAddUrlsTarget* target) : m_target(target) {}

    // Splits the URL list text; with a zero or odd number of fields returns false and does
    // nothing. Otherwise brings the main window forward, hands the pairs over and returns true.
    bool Execute() override;
    int Id() const override;
    QString ArgumentToText() const override { return m_strUrls; }
    void SetArgumentFromText(const QString& text) override { m_strUrls = text; }

private:
    IAddUrlsTarget* m_target;
    QString m_strUrls;
};

namespace ShellCommandFactory {

// The command for a command number, or nothing for any number other than 33570.
std::unique_ptr<IShellCommand> Create(int id, IAddUrlsTarget* target);

} // namespace ShellCommandFactory
