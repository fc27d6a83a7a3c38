#pragma once

#include "app/AboutInfo.h"

#include <QDialog>

#include <functional>

class QUrl;

// "About Tessel": the name, version and licence, and the places of this run (settings,
// bookmark file, backups, logs, program, user guide) over a CAboutInfo. Each path is selectable
// text; "Open" shows its folder in the file manager through the opener.
class CAboutDialog final : public QDialog {
    Q_OBJECT
public:
    using Opener = std::function<bool(const QUrl&)>;

    CAboutDialog(CAboutInfo info, Opener open, QWidget* parent = nullptr);

    const CAboutInfo& Info() const { return m_info; }
    // The "Open" button of a place (row by label); true when the opener took the folder.
    bool OpenPlace(const QString& label);

private:
    CAboutInfo m_info;
    Opener m_open;
};
