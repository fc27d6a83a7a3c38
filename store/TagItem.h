#pragma once

#include <QString>
#include <QtGlobal>

// A predefined tag: a one-word label with an id given by the tag manager.
class CTagItem {
public:
    CTagItem() = default;
    explicit CTagItem(const QString& name, qint32 id = 0) : Id(id), Name(name) {}

    // 0 until the tag is entered into a manager, then unique within it.
    qint32 Id = 0;
    // Without spaces; unique in the manager without regard to case and surrounding white space.
    QString Name;
};
