#pragma once

#include "platform/DesktopServices.h"

// Autostart entries of the desktop session: the files "<name>.desktop" in the user's autostart
// folder, as the XDG Autostart and Desktop Entry specifications describe them.
class CXdgAutostart final : public IAutostart {
public:
    // An empty folder means DefaultFolder().
    explicit CXdgAutostart(QString folder = {});

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that is unset or not absolute.
    static QString DefaultFolder();
    // The entry's text: Type, Name, the quoted program as Exec, and enabled for GNOME.
    static QString EntryText(const QString& name, const QString& program);
    // The Exec value that runs exactly this program, without arguments: quoted when it holds a
    // reserved character, with '%' doubled and the escapes of a string value.
    static QString ExecValue(const QString& program);

    QString Folder() const { return m_folder; }
    QString PathOf(const QString& name) const;

    // False for a name that is not a plain file name, an empty program, or a failed write.
    // The file is written to a temporary file first and then renamed over the entry.
    bool Set(const QString& name, const QString& program) override;
    // True when no entry of that name is left.
    bool Remove(const QString& name) override;
    bool Exists(const QString& name) const override;

private:
    QString m_folder;
};
