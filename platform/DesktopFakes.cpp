#include "platform/DesktopFakes.h"

bool CFakeHotKeys::Register(int id, int value) {
    // The id's old value is dropped first, so re-registering an id with its own value is granted
    // rather than clashing with itself; a refused re-registration leaves the id unregistered.
    m_registered.erase(id);
    bool granted = value != 0 && m_refused.count(value) == 0;
    for (const auto& [otherId, otherValue] : m_registered) {
        if (otherValue == value)
            granted = false;
    }
    if (granted)
        m_registered[id] = value;
    // Every attempt is logged, refused ones included, with whether it was granted.
    m_registrations.push_back({id, value, granted});
    return granted;
}

void CFakeHotKeys::Unregister(int id) {
    m_unregistrations.push_back(id);
    m_registered.erase(id);
}

bool CFakeHotKeys::Press(int id) {
    if (!IsRegistered(id))
        return false;
    Fire(id);
    return true;
}

void CFakeHotKeys::ClearLog() {
    m_registrations.clear();
    m_unregistrations.clear();
}

bool CFakeAutostart::Set(const QString& name, const QString& program) {
    if (m_failing || name.isEmpty() || program.isEmpty())
        return false;
    m_entries[name] = program;
    return true;
}

bool CFakeAutostart::Remove(const QString& name) {
    if (m_failing)
        return false;
    m_entries.erase(name);
    return true;
}

QString CFakeAutostart::Program(const QString& name) const {
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? QString() : it->second;
}

bool CFakeBrowserMonitorControl::Start(const QString& program) {
    m_starts << program;
    // The program is recorded even when the start then fails.
    if (m_startFails || program.isEmpty())
        return false;
    m_running = true;
    return true;
}

bool CFakeBrowserMonitorControl::Close() {
    ++m_closes;
    const bool wasRunning = m_running;
    m_running = false;
    // Reports whether it was running, so a second Close in a row returns false.
    return wasRunning;
}
