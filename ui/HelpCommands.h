#pragma once

#include "app/AboutInfo.h"
#include "common/CommandIds.h"

#include <QObject>

class CWindowContext;

// The Help menu's own commands: "&User Guide" (57670, F1) opens the user guide's HTML page in
// the desktop's browser or help viewer; "&About Tessel" (57664) shows the version, licence and
// the program's places. The page is found relative to the program (the build folder, a
// portable folder, or ../share/tessel of an installed prefix).
class CHelpCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int kUserGuide = Cmd::Help;
    static constexpr int kAbout = Cmd::About;

    explicit CHelpCommands(CWindowContext& frame);

    // The program's folder: CMainWindowServices::ProgramFolder, else the running program's.
    QString ProgramFolder() const;
    // The user guide's file; empty when it is not there.
    QString UserGuidePath() const;
    // Opens the guide; false (after saying why) when it is missing or nothing could show it.
    bool OpenUserGuide();
    // What "About Tessel" shows for this run.
    CAboutInfo AboutInfo() const;
    void ShowAbout();

private:
    bool Open(const class QUrl& url) const;

    CWindowContext& m_window;
};
