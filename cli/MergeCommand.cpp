/*
 * Runs the merge command in two forms. It reads an optional password from TESSEL_PASSWORD_FILE,
 * loads OURS and THEIRS and then BASE, and requires all three under the same master password. It
 * then runs Merge::MergeDocuments and carries the joined version lineage and OURS's protection
 * into the result, which it saves. In the copy form, the base comes from the versions CMergeBases
 * kept of FILE, narrowed to the newest common ancestor of both lineages. FILE is claimed for the
 * whole run, and a copy merged before is only put aside. After saving, the new version is kept and
 * the copy is put aside.
 */
#include "cli/MergeCommand.h"

#include "cli/FileSession.h"
#include "store/BookmarkDocument.h"
#include "store/DocumentFile.h"
#include "store/merge/DocumentTree.h"
#include "store/merge/MergeBases.h"
#include "store/merge/SyncedFile.h"
#include "store/merge/VersionLineage.h"

#include <QFileInfo>
#include <QTextStream>

namespace MergeCommand {
namespace {

constexpr char kUsage[] = "usage: tesselcli merge BASE OURS THEIRS --output FILE\n"
                          "       tesselcli merge FILE COPY\n";

constexpr char kOtherPassword[] =
    "tesselcli: %1 and %2 do not have the same master password; a merge needs both under the "
    "same one\n";

// Reads a file; a password that does not open it (when OURS opened) is a refusal of its own.
bool Load(const QString& path, const QString* password, CBookmarkDocument& doc, QTextStream& err,
          const QString& ours = QString()) {
    QString error;
    if (!QFileInfo::exists(path))
        error = QStringLiteral("no such file");
    else if (LoadBookmarkFile(path, password, doc, error))
        return true;
    // A password refusal is recognised by its error text.
    const bool passwordRefused = error.contains(QLatin1String("master password"));
    if (!ours.isEmpty() && passwordRefused)
        err << QString::fromLatin1(kOtherPassword).arg(ours, path);
    else
        err << QStringLiteral("tesselcli: cannot read %1: %2\n").arg(path, error);
    return false;
}

void Print(const Merge::CResult& result, QTextStream& out) {
    // Each side's own changes are printed with its label, for example "ours: …". Conflict lines
    // are taken once from the Both list, so none is printed twice.
    for (const auto& [side, label] :
         {std::pair{Merge::Side::Ours, "ours"}, std::pair{Merge::Side::Theirs, "theirs"}}) {
        for (const QString& line : SyncedFile::Describe(result, side))
            if (!line.startsWith(QLatin1String("Conflict")))
                out << label << ": " << line << '\n';
    }
    for (const QString& line : SyncedFile::Describe(result, Merge::Side::Both))
        if (line.startsWith(QLatin1String("Conflict")))
            out << line << '\n';
    out << result.Conflicts << (result.Conflicts == 1 ? " conflict\n" : " conflicts\n");
}

// Moves a merged conflict copy out of the synced folder (where the window puts it aside too).
bool PutAside(const QString& copy, QTextStream& out, QTextStream& err) {
    // A default document is used only to call PutAsideCopy.
    const CBookmarkDocument placer;
    QString movedTo;
    QString error;
    if (!placer.PutAsideCopy(copy, movedTo, error)) {
        err << QStringLiteral("tesselcli: %1\n").arg(error);
        return false;
    }
    out << QStringLiteral("moved %1 to %2\n").arg(copy, movedTo);
    return true;
}

} // namespace

int Run(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files;
    QString output;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // "--output" as the last word has no value, falls to the next branch and gives a usage
        // error.
        if (args[i] == QLatin1String("--output") && i + 1 < args.size())
            output = args[++i];
        else if (args[i].startsWith(QLatin1String("--"))) {
            err << kUsage;
            return 2;
        } else
            files << args[i];
    }
    // Two files without --output select the copy form. Three files need --output; two files with
    // --output is a usage error.
    const bool withCopy = files.size() == 2 && output.isEmpty();
    if (!withCopy && (files.size() != 3 || output.isEmpty())) {
        err << kUsage;
        return 2;
    }
    QString password;
    bool hasPassword = false;
    const QString passwordFile = qEnvironmentVariable("TESSEL_PASSWORD_FILE");
    if (!passwordFile.isEmpty()) {
        QString error;
        if (!ReadPasswordFile(passwordFile, password, error)) {
            err << QStringLiteral("tesselcli: %1\n").arg(error);
            return 1;
        }
        hasPassword = true;
    }
    // Without the variable, files are loaded with a null password.
    const QString* pw = hasPassword ? &password : nullptr;
    const CMergeBases bases;
    const QString oursPath = withCopy ? files[0] : files[1];
    const QString theirsPath = withCopy ? files[1] : files[2];
    // In the copy form, the base starts as the version of FILE that CMergeBases keeps, and it must
    // exist.
    QString basePath = withCopy ? bases.PathFor(files[0]) : files[0];
    if (withCopy && !QFileInfo::exists(basePath)) {
        err << QStringLiteral("tesselcli: no kept version of %1 to merge from: open it in "
                              "tesselbox first, or give BASE OURS THEIRS\n")
                   .arg(files[0]);
        return 1;
    }
    // FILE is written: it is this command's from reading to saving.
    CCliFileSession session;
    if (withCopy) {
        QString message;
        // A refused claim stops the run before any file is read.
        if (!session.Claim(oursPath, message)) {
            err << QStringLiteral("tesselcli: %1\n").arg(message);
            return 1;
        }
    }
    CBookmarkDocument base, ours, theirs;
    // OURS loads first, so THEIRS and BASE can name it in the password message.
    if (!Load(oursPath, pw, ours, err) || !Load(theirsPath, pw, theirs, err, oursPath))
        return 1;
    // With the kept versions: the newest one both descend from.
    if (withCopy) {
        // Needs both documents loaded, because the lineages are read from them. An empty ancestor
        // path keeps the kept base.
        const QString ancestor =
            bases.VersionPath(files[0], VersionLineage::CommonAncestor(VersionLineage::Of(ours),
                                                                       VersionLineage::Of(theirs)));
        if (!ancestor.isEmpty())
            basePath = ancestor;
    }
    // A copy merged before is in the file already: merging it again would undo what was done
    // since. It is put aside as after its merge.
    if (withCopy) {
        // The first lineage entry is the copy's own version; 0 means it has none.
        const quint64 copyVersion = VersionLineage::Of(theirs).value(0);
        if (copyVersion != 0 && VersionLineage::Of(ours).contains(copyVersion)) {
            out << QStringLiteral("%1 was merged before: the file holds every change of it\n")
                       .arg(theirsPath);
            return PutAside(theirsPath, out, err) ? 0 : 1;
        }
    }
    // BASE loads last, because in the copy form its path may have just changed.
    if (!Load(basePath, pw, base, err, oursPath))
        return 1;
    if (!SyncedFile::SamePassword(ours, theirs) || !SyncedFile::SamePassword(ours, base)) {
        // Names THEIRS when OURS and THEIRS differ, otherwise BASE.
        err << QString::fromLatin1(kOtherPassword)
                   .arg(oursPath, SyncedFile::SamePassword(ours, theirs) ? basePath : theirsPath);
        return 1;
    }
    Merge::CPolicy policy;
    // A losing value is noted in the comment under the name of the file it came from.
    policy.OursLabel = QFileInfo(oursPath).fileName();
    policy.TheirsLabel = QFileInfo(theirsPath).fileName();
    // Equal modification times make this false, so OURS's value wins a tie.
    policy.TheirsNewer = QFileInfo(theirsPath).lastModified() > QFileInfo(oursPath).lastModified();
    CBookmarkDocument merged;
    const Merge::CResult result = Merge::MergeDocuments(base, ours, theirs, policy, merged);
    // The joined lineage holds the copy's version, which is how a later run of the same copy stops
    // at the "merged before" check.
    VersionLineage::Set(
        merged, VersionLineage::Joined(VersionLineage::Of(ours), VersionLineage::Of(theirs)));
    merged.SetMasterDigest(ours.MasterDigest());
    // Protection follows OURS: its modern key when it has one, otherwise the original protection
    // when OURS is protected.
    if (ours.ModernKey())
        merged.SetModernKey(ours.ModernKey());
    else if (ours.IsProtected())
        merged.ProtectOriginal();
    const QString target = withCopy ? oursPath : output;
    QString error;
    QByteArray written;
    // `written` receives the saved bytes, which are kept as the new base below.
    if (!merged.WriteFile(target, 1, error, &written)) {
        err << QStringLiteral("tesselcli: cannot save %1: %2\n").arg(target, error);
        return 1;
    }
    if (withCopy) {
        // The merged file is the version this machine now shares with the copy's.
        CMergeBases::CVersion version{QFileInfo(oursPath).absoluteFilePath(), written, std::nullopt,
                                      nullptr};
        if (merged.IsProtected()) {
            version.Protection = merged.MasterDigest();
            version.ModernKey = merged.ModernKey();
        }
        version.Version = VersionLineage::Of(merged).value(0);
        bases.Keep(version);
    }
    Print(result, out);
    // As the window does: the copy leaves the synced folder, so it is never offered again.
    if (withCopy && !PutAside(theirsPath, out, err))
        return 1;
    return 0;
}

} // namespace MergeCommand
