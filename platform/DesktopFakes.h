#pragma once

#include "platform/DesktopServices.h"

#include <QStringList>

#include <map>
#include <set>
#include <vector>

// Fakes of the desktop services for tests of the main window: each records what it was asked
// and answers as the test sets it.

// Keeps registrations in memory. Refuses value 0, the values the test chose, and a value that
// another id holds; a press fires only a registered id, as a real key would.
class CFakeHotKeys final : public IHotKeys {
public:
    struct Call {
        int id;
        int value;
        bool granted;
        bool operator==(const Call&) const = default;
    };

    bool Register(int id, int value) override;
    void Unregister(int id) override;

    // Makes Register fail for this value (a key another program holds).
    void Refuse(int value) { m_refused.insert(value); }
    // Fires the handler for the id when it is registered; true when it fired.
    bool Press(int id);

    // Every Register call in order, and every Unregister call in order.
    const std::vector<Call>& Registrations() const { return m_registrations; }
    const std::vector<int>& Unregistrations() const { return m_unregistrations; }
    // The registered ids with their values.
    const std::map<int, int>& Registered() const { return m_registered; }
    bool IsRegistered(int id) const { return m_registered.count(id) != 0; }
    void ClearLog();

private:
    std::set<int> m_refused;
    std::map<int, int> m_registered;
    std::vector<Call> m_registrations;
    std::vector<int> m_unregistrations;
};

class CFakeIdleTime final : public IIdleTime {
public:
    std::optional<quint32> MillisecondsSinceInput() override {
        ++m_queries;
        return m_idle;
    }
    void Set(std::optional<quint32> idle) { m_idle = idle; }
    int Queries() const { return m_queries; }

private:
    std::optional<quint32> m_idle = 0;
    int m_queries = 0;
};

// Entries by name with the program each runs.
class CFakeAutostart final : public IAutostart {
public:
    bool Set(const QString& name, const QString& program) override;
    bool Remove(const QString& name) override;
    bool Exists(const QString& name) const override { return m_entries.count(name) != 0; }

    // The program of an entry (empty when there is none).
    QString Program(const QString& name) const;
    const std::map<QString, QString>& Entries() const { return m_entries; }
    // Makes Set and Remove fail (a folder that cannot be written).
    void SetFailing(bool failing) { m_failing = failing; }

private:
    std::map<QString, QString> m_entries;
    bool m_failing = false;
};

// A monitor that runs after a successful Start until Close.
class CFakeBrowserMonitorControl final : public IBrowserMonitorControl {
public:
    QString FindProgram() const override { return m_program; }
    bool Start(const QString& program) override;
    bool Close() override;

    void SetProgram(const QString& program) { m_program = program; }
    void SetStartFails(bool fails) { m_startFails = fails; }
    void SetRunning(bool running) { m_running = running; }
    bool Running() const { return m_running; }
    // The program of every Start call, and the number of Close calls.
    const QStringList& Starts() const { return m_starts; }
    int Closes() const { return m_closes; }

private:
    QString m_program = QStringLiteral("/usr/bin/tesselwatch");
    QStringList m_starts;
    int m_closes = 0;
    bool m_startFails = false;
    bool m_running = false;
};
