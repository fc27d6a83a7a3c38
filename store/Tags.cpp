/*
 * Implements a tag set as ordered Ids plus the Manager that resolves them to names; sets made by
 * the default constructor take the manager held in one file-level pointer, which
 * SetDocumentManager replaces.
 */
#include "store/Tags.h"

namespace {
// Changing this affects only sets constructed afterwards; existing sets keep their Manager.
const ITagNames* g_documentManager = nullptr;
}

CTags::CTags() : Manager(g_documentManager) {}

CTags::CTags(const ITagNames* manager) : Manager(manager) {}

CTags::~CTags() = default;

void CTags::SetDocumentManager(const ITagNames* manager) {
    g_documentManager = manager;
}

const ITagNames* CTags::DocumentManager() {
    return g_documentManager;
}

QString CTags::Text() const {
    QString text;
    if (!Manager)
        return text;
    QString name;
    for (qint32 id : Ids) {
        if (!Manager->FindTagName(id, name))
            continue;
        // The separator goes before every name but the first, so ids {4, 9} with 9 unknown give
        // just the name of 4.
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += name;
    }
    return text;
}

void CTags::Assign(const CTags& other) {
    Ids = other.Ids;
    Manager = other.Manager;
}

bool CTags::Equals(const CTags& other) const {
    return Ids == other.Ids;
}

bool CTags::RemoveId(int id) {
    return Ids.removeAll(id) > 0;
}
