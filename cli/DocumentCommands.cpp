/*
 * Carries out the dump, create and backup commands. One parsing loop serves all three: --force and
 * --protection are accepted only for create, and each branch then rejects the options that do not
 * belong to it. dump loads the file through a CCliFileSession and prints the document as JSON.
 * create builds a document from JSON, settles the protection form, claims the target file, saves
 * it and keeps it as the merge base. backup builds a document on the chosen settings store's
 * options and runs its Backup.
 */
#include "cli/DocumentCommands.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "app/SettingsStoreChooser.h"
#include "cli/FileSession.h"
#include "common/RegularFile.h"
#include "store/BookmarkDocument.h"
#include "store/DocumentFile.h"
#include "store/DocumentJson.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <optional>

namespace {

int Usage(QTextStream& err) {
    err << "usage: tesselcli dump FILE [--password-file F]\n"
           "       tesselcli create FILE --from JSON [--level N] [--password-file F]\n"
           "                        [--protection modern|original] [--force]\n"
           "       tesselcli backup FILE\n";
    return 2;
}

} // namespace

int RunDocumentCommand(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString command = args.value(0);
    QString file;
    QString passwordFile;
    QString from;
    std::optional<ProtectionForm> form;
    int level = -1;
    bool force = false;
    // The first word that does not begin with "--" is FILE; any further such word, or any option
    // this command does not accept, is a usage error.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next word as the option's value even when it begins with "--"; it fails only
        // when the arguments end.
        auto value = [&](QString& target) {
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        if (a == QLatin1String("--force") && command == QLatin1String("create")) {
            force = true;
        } else if (a == QLatin1String("--password-file")) {
            if (!value(passwordFile))
                return Usage(err);
        } else if (a == QLatin1String("--protection") && command == QLatin1String("create")) {
            QString text;
            // The form must be known to ProtectionFormOf and must not be None; an unprotected file
            // is written by leaving out the password file instead.
            if (!value(text) || !(form = ProtectionFormOf(text)) || *form == ProtectionForm::None)
                return Usage(err);
        } else if (a == QLatin1String("--from")) {
            if (!value(from))
                return Usage(err);
        } else if (a == QLatin1String("--level")) {
            QString text;
            bool ok = false;
            // The comma expression stores the number in level before testing ok. Only 0 to 9 pass,
            // and the -1 from the start means that --level was not given.
            if (!value(text) || (level = text.toInt(&ok), !ok) || level < 0 || level > 9)
                return Usage(err);
        } else if (file.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            file = a;
        } else {
            return Usage(err);
        }
    }
    if (file.isEmpty())
        return Usage(err);
    QString password;
    QString error;
    // The password file is read before the command is chosen, so an unreadable file gives exit
    // code 1 even for a call that is wrong in other ways.
    if (!passwordFile.isEmpty() && !ReadPasswordFile(passwordFile, password, error)) {
        err << "tesselcli: " << error << '\n';
        return 1;
    }
    // A null pointer means that no password file was given; a password read from a file counts as
    // given even when it is empty.
    const QString* passwordOrNull = passwordFile.isEmpty() ? nullptr : &password;

    if (command == QLatin1String("dump")) {
        // dump takes neither --from nor --level.
        if (!from.isEmpty() || level >= 0)
            return Usage(err);
        // Opened as every file command opens its file.
        CCliFileSession session;
        if (passwordOrNull)
            session.UsePassword(password);
        if (!session.Load(file, CliOpen::Existing, error)) {
            err << "tesselcli: cannot read " << file << ": " << error << '\n';
            return 1;
        }
        // The whole document is printed as UTF-8 JSON; the file is not saved.
        out << QString::fromUtf8(DocumentJson::Dump(session.Doc()));
        out.flush();
        return 0;
    }
    if (command == QLatin1String("create")) {
        if (from.isEmpty())
            return Usage(err);
        QByteArray json;
        QString refused;
        if (!RegularFile::Read(from, json, &refused)) {
            err << "tesselcli: cannot read " << from << ": " << refused << '\n';
            return 1;
        }
        CBookmarkDocument doc;
        DocumentJson::CJsonProtection wanted;
        if (!DocumentJson::Build(json, doc, error, &wanted)) {
            err << "tesselcli: " << from << ": " << error << '\n';
            return 1;
        }
        // New protection is modern unless the option or the JSON asks for another form; the
        // modern key comes from the password, so without one only the original form (from the
        // JSON's digest) can be written.
        if (!form)
            form = wanted.Form;
        // The order of choice is the --protection option, then the form the JSON asks for; a
        // password file with no form, or with None, then chooses modern protection.
        if (passwordOrNull && (!form || *form == ProtectionForm::None))
            form = ProtectionForm::Modern; // a password file asks for protection
        if (form == ProtectionForm::Modern && !passwordOrNull) {
            err << "tesselcli: " << from << ": modern protection needs the master password "
                << "(--password-file F)\n";
            return 1;
        }
        // Without a password, the form must agree with whether the built document is already
        // protected. So the "original" form on a protected document passes, while a protection
        // that the document lacks is refused.
        if (form && !passwordOrNull && (*form != ProtectionForm::None) != doc.IsProtected()) {
            err << "tesselcli: " << from << ": \"protection\" needs --password-file F\n";
            return 1;
        }
        CDocumentServices services;
        // The lambda captures the JSON's key-derivation parameters by value and falls back to the
        // machine's parameters when the JSON gives none.
        services.KdfParams = [kdf = wanted.Kdf] {
            return kdf ? *kdf : CCliFileSession::MachineKdfParams();
        };
        doc.SetServices(services);
        // The file it replaces is claimed as every writing command claims its file.
        CCliFileSession claim;
        claim.SetForce(force);
        if (!claim.Claim(file, error)) {
            err << "tesselcli: " << error << '\n';
            return 1;
        }
        // Passes -1 as the level when --level was absent, and the modern form when no form was
        // settled.
        if (!SaveBookmarkFile(file, passwordOrNull, doc, error, level,
                              form.value_or(ProtectionForm::Modern))) {
            err << "tesselcli: " << file << ": " << error << '\n';
            return 1;
        }
        // Recorded only after a successful save.
        KeepMergeBase(file, doc);
        return 0;
    }
    if (command == QLatin1String("backup")) {
        // backup takes none of --from, --level or a password file.
        if (!from.isEmpty() || level >= 0 || passwordOrNull)
            return Usage(err);
        const QFileInfo info(file);
        if (!info.isFile()) {
            err << "tesselcli: " << file << ": no such file\n";
            return 1;
        }
        // The settings store and the portable-path resolver are chosen from the folder of the
        // running program, and the resolver is handed to the document only for a portable store.
        const QString programFolder = QCoreApplication::applicationDirPath();
        CSettingsStoreChoice choice = CSettingsStoreChooser::Choose(programFolder, false);
        COptionsSheet options(*choice.store, choice.portable);
        options.Load();
        const CPortablePathResolver resolver(programFolder);
        CDocumentServices services;
        services.Options = &options;
        services.PortablePaths = choice.portable ? &resolver : nullptr;
        CBookmarkDocument doc(services);
        // Backup works from the document's path, so the absolute path is set first.
        doc.SetPathName(info.absoluteFilePath());
        if (!doc.Backup()) {
            err << "tesselcli: " << file << ": the backup failed\n";
            return 1;
        }
        return 0;
    }
    return Usage(err);
}
