#pragma once

#include "app/InstanceCheck.h"

#include <QStringList>

#include <functional>
#include <vector>

// Running instances kept in memory, for tests of the instance check and of its callers. Every
// call is written to a log ("restore A", "post A 33175", ...).
class CFakeRunningInstances final : public IRunningInstances {
public:
    struct Instance {
        InstanceId id;
        bool minimized = false;
        bool enabled = true;
        // While above 0, IsEnabled counts it down and answers false; at 0 the modal dialog
        // closes (enabled becomes true).
        int enabledAfterAsks = 0;
        bool closesOnExit = true; // false: answers Exit with 0 and stays
        // Answers a hand-over record; without one the instance answers 0.
        std::function<int(const CCopyDataRecord&)> onCopyData;
    };

    Instance& Add(const InstanceId& id);
    Instance* Get(const InstanceId& id);

    std::vector<InstanceId> FindAll() override;
    bool IsMinimized(const InstanceId& id) override;
    bool IsEnabled(const InstanceId& id) override;
    void Restore(const InstanceId& id) override;
    void BringToForeground(const InstanceId& id) override;
    void BringPopupToForeground(const InstanceId& id) override;
    bool PostCommand(const InstanceId& id, int command) override;
    bool PostHotKey(const InstanceId& id, int hotKeyId) override;
    int SendCommand(const InstanceId& id, int command) override;
    int SendCopyData(const InstanceId& id, const CCopyDataRecord& record) override;

    QStringList log;

private:
    std::vector<Instance> m_instances;
};
