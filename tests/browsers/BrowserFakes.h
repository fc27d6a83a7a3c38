#pragma once

#include "browsers/BookmarkLauncher.h"
#include "browsers/BrowserCatalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <vector>

// A desktop with exactly the programs and default browser a test gives it.
class FakeBrowserEnvironment : public IBrowserEnvironment {
public:
    QString FindOnPath(const QString& name) const override {
        const auto it = onPath.find(name);
        return it == onPath.end() ? QString() : it->second;
    }
    std::optional<QString> Run(const QString& program, const QStringList& args) const override {
        runs.push_back(QStringList{program} + args);
        if (program == QLatin1String("xdg-settings"))
            return defaultBrowser;
        return std::nullopt;
    }
    QStringList ApplicationFolders() const override { return {applications.path()}; }

    // A desktop entry file in the application folder.
    void AddDesktopEntry(const QString& name, const QByteArray& text) {
        QFile file(QDir(applications.path()).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    std::map<QString, QString> onPath;
    // The answer of `xdg-settings get default-web-browser`; nothing: the command fails.
    std::optional<QString> defaultBrowser;
    mutable std::vector<QStringList> runs;
    QTemporaryDir applications;
};

// Records what the launcher would start.
class RecordingLauncherHost : public ILauncherHost {
public:
    struct Start {
        QString program;
        QStringList args;
    };
    bool StartProgram(const QString& program, const QStringList& args) override {
        starts.push_back({program, args});
        return startSucceeds;
    }
    void Wait(int ms) override { waits.push_back(ms); }
    void MinimizeMainWindow() override { ++minimized; }

    std::vector<Start> starts;
    std::vector<int> waits;
    int minimized = 0;
    bool startSucceeds = true;
};
