/*
 * Tests use this in-memory set of running instances in place of real ones. Instances are kept in
 * the order Add was called, so FindAll lists them in that order and Run talks to the one added
 * first. Calls that act on an instance or send to it append a line to log, and IsMinimized and
 * IsEnabled do not. Because Add pushes into a vector, the reference it returns may dangle after
 * the next Add, so each instance should be set up before the next one is added.
 */
#include "app/InstanceCheckFake.h"

#include "common/CommandIds.h"

#include <algorithm>

CFakeRunningInstances::Instance& CFakeRunningInstances::Add(const InstanceId& id) {
    m_instances.push_back(Instance{id});
    return m_instances.back();
}

CFakeRunningInstances::Instance* CFakeRunningInstances::Get(const InstanceId& id) {
    auto it = std::find_if(m_instances.begin(), m_instances.end(),
                           [&](const Instance& i) { return i.id == id; });
    return it == m_instances.end() ? nullptr : &*it;
}

std::vector<InstanceId> CFakeRunningInstances::FindAll() {
    log.append(QStringLiteral("find"));
    std::vector<InstanceId> ids;
    for (const Instance& i : m_instances)
        ids.push_back(i.id);
    return ids;
}

bool CFakeRunningInstances::IsMinimized(const InstanceId& id) {
    const Instance* i = Get(id);
    return i && i->minimized;
}

bool CFakeRunningInstances::IsEnabled(const InstanceId& id) {
    Instance* i = Get(id);
    // The countdown means the n-th call answers true: with enabledAfterAsks 2 and enabled false,
    // the first call leaves 1 and answers false, and the second reaches 0, sets enabled and
    // answers true.
    if (i && i->enabledAfterAsks > 0 && --i->enabledAfterAsks == 0)
        i->enabled = true;
    return i && i->enabled;
}

void CFakeRunningInstances::Restore(const InstanceId& id) {
    log.append(QStringLiteral("restore ") + id);
    if (Instance* i = Get(id))
        i->minimized = false;
}

void CFakeRunningInstances::BringToForeground(const InstanceId& id) {
    log.append(QStringLiteral("foreground ") + id);
}

void CFakeRunningInstances::BringPopupToForeground(const InstanceId& id) {
    log.append(QStringLiteral("popup ") + id);
}

bool CFakeRunningInstances::PostCommand(const InstanceId& id, int command) {
    log.append(QStringLiteral("post %1 %2").arg(id).arg(command));
    return Get(id) != nullptr;
}

bool CFakeRunningInstances::PostHotKey(const InstanceId& id, int hotKeyId) {
    log.append(QStringLiteral("hotkey %1 %2").arg(id).arg(hotKeyId));
    return Get(id) != nullptr;
}

int CFakeRunningInstances::SendCommand(const InstanceId& id, int command) {
    log.append(QStringLiteral("send %1 %2").arg(id).arg(command));
    Instance* i = Get(id);
    if (!i)
        return 0;
    if (command == Cmd::Exit) {
        if (!i->closesOnExit)
            return 0;
        // The index comes from the pointer's distance to the vector's start; removing the entry
        // takes it out of FindAll, which is what lets CloseAll finish.
        m_instances.erase(m_instances.begin() + (i - m_instances.data()));
    }
    return 1;
}

int CFakeRunningInstances::SendCopyData(const InstanceId& id, const CCopyDataRecord& record) {
    QString text;
    // The result is ignored: a record with bad data is still logged, with an empty text.
    HandOverRecord::Text(record, text);
    log.append(QStringLiteral("copydata %1 %2 %3").arg(id).arg(record.dwData).arg(text));
    Instance* i = Get(id);
    if (!i || !i->onCopyData)
        return 0;
    return i->onCopyData(record);
}
