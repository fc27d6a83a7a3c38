#pragma once

#include <QStringList>

class QTextStream;

// tesselcli merge BASE OURS THEIRS --output FILE
// tesselcli merge FILE COPY
//
// The three-way merge of bookmark files: what OURS and THEIRS each changed since BASE, both
// kept (the newer file's value where both changed the same field, the other kept in the
// bookmark's comment or the "Merge conflicts" folder). The second form merges a copy (a sync
// service's conflict copy) into FILE over the base this machine kept of FILE, and writes FILE.
// Protected files open with the password of $TESSEL_PASSWORD_FILE; files under different
// master passwords are refused. Prints what each side changed; exit 0 merged, 1 refused or
// failed, 2 a usage error.
namespace MergeCommand {
int Run(const QStringList& args, QTextStream& out, QTextStream& err);
} // namespace MergeCommand
