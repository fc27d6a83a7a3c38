/*
 * Carries out "tesselcli config": it parses the words after "config" into positional words and the
 * --type, --portable and --store options. It then checks the subcommand's word count and names,
 * opens the chosen settings store, and lists, reads, writes or deletes values. Every check of the
 * call, including the parsing of an int or hex value for set, comes before OpenStore, so a wrong
 * call returns 2 without opening any store. Before set or unset writes, a portable store gets its
 * first-run reset. Results go to out and messages to err, each flushed before returning 0, 1 or 2.
 */
#include "cli/ConfigCommand.h"

#include "app/IniSettingsStore.h"
#include "app/SettingsStoreChooser.h"

#include <QRegularExpression>

#include <optional>

namespace {

// The three value types that --type accepts.
enum class ValueType { Int, Text, Binary };

// The parsed call: the positional words in order, with the subcommand first, and each option at
// most once. An empty string means that the option was not given.
struct Call {
    QStringList positional;
    std::optional<ValueType> type;
    QString portableDir;
    QString storeFile;
};

// Maps a --type word to its ValueType by exact, case-sensitive match; "Int" gives nullopt and so a
// usage error.
std::optional<ValueType> TypeOf(const QString& name) {
    if (name == QLatin1String("int"))
        return ValueType::Int;
    if (name == QLatin1String("text"))
        return ValueType::Text;
    if (name == QLatin1String("binary"))
        return ValueType::Binary;
    return std::nullopt;
}

// Gives the word for a type, used in the get error message; the final return is reached only for a
// value outside the enum.
const char* TypeName(ValueType type) {
    switch (type) {
    case ValueType::Int:
        return "int";
    case ValueType::Text:
        return "text";
    case ValueType::Binary:
        return "binary";
    }
    return "";
}

// Parses the arguments after "config"; nullopt for a wrong call.
std::optional<Call> ParseCall(const QStringList& args) {
    Call call;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Once "--" has been seen, every word is positional, so "set S N --type text -- --x"
        // stores the text "--x".
        if (optionsEnded || !a.startsWith(QLatin1String("--"))) {
            call.positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString option = a;
        QString value;
        bool hasValue = false;
        // Accepts both "--type=int" and "--type int". An argument that begins "--" finds its "="
        // at index 2 or later, so eq > 0 holds whenever there is one.
        if (const qsizetype eq = a.indexOf(u'='); eq > 0) {
            option = a.left(eq);
            value = a.mid(eq + 1);
            hasValue = true;
        }
        // An unknown option fails the whole call rather than being taken as a positional word.
        if (option != QLatin1String("--type") && option != QLatin1String("--portable") &&
            option != QLatin1String("--store"))
            return std::nullopt;
        if (!hasValue) {
            // An option that ends the arguments without a value is a wrong call.
            if (i + 1 >= args.size())
                return std::nullopt;
            value = args[++i];
        }
        if (option == QLatin1String("--type")) {
            // Giving an option twice is rejected. An empty DIR or FILE is rejected too, because an
            // empty string already means that the option was not given.
            if (call.type)
                return std::nullopt;
            call.type = TypeOf(value);
            if (!call.type)
                return std::nullopt;
        } else if (option == QLatin1String("--portable")) {
            if (!call.portableDir.isEmpty() || value.isEmpty())
                return std::nullopt;
            call.portableDir = value;
        } else {
            if (!call.storeFile.isEmpty() || value.isEmpty())
                return std::nullopt;
            call.storeFile = value;
        }
    }
    // --portable and --store each name a store, so only one of them may be given.
    if (!call.portableDir.isEmpty() && !call.storeFile.isEmpty())
        return std::nullopt;
    return call;
}

// The pattern admits only an optional sign and then decimal digits or 0x and hex digits, so
// "12abc", " 12" and "1.5" fail here before the store's ParseInt gives the number.
std::optional<int> ParseIntArgument(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(0[xX][0-9a-fA-F]+|[0-9]+)$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return CIniSettingsStore::ParseInt(text);
}

std::optional<QByteArray> ParseHexArgument(const QString& text) {
    // Requires whole pairs of hex digits with no separators: "0aFF" gives the two bytes 0x0a and
    // 0xff, "ab1" is refused, and an empty VALUE matches zero pairs and gives an empty array.
    static const QRegularExpression pattern(QStringLiteral("^([0-9a-fA-F]{2})*$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

// What OpenStore hands back: the store, whether it is a portable store, and the program folder
// that the portable reset needs.
struct OpenedStore {
    std::unique_ptr<CIniSettingsStore> store;
    bool portable = false;
    QString programFolder;
};

// --store wins first, then --portable DIR, which opens DIR's portable file and treats DIR as the
// program folder. Only with neither does the chooser pick from the program folder, and only that
// case copies the chooser's portable flag.
OpenedStore OpenStore(const Call& call, const QString& programFolder) {
    OpenedStore opened;
    if (!call.storeFile.isEmpty()) {
        opened.store = CSettingsStoreChooser::OpenUser(call.storeFile);
    } else if (!call.portableDir.isEmpty()) {
        opened.portable = true;
        opened.programFolder = call.portableDir;
        opened.store = CSettingsStoreChooser::OpenPortable(
            CSettingsStoreChooser::PortableFile(call.portableDir));
    } else {
        CSettingsStoreChoice choice = CSettingsStoreChooser::Choose(programFolder, false);
        opened.store = std::move(choice.store);
        opened.portable = choice.portable;
        opened.programFolder = programFolder;
    }
    return opened;
}

// Exit code 2 for a wrong call; the usage line is flushed first so that it is not lost.
int Usage(QTextStream& err) {
    err << ConfigCommand::UsageLine() << '\n';
    err.flush();
    return 2;
}

// Exit code 1 for a failed write, naming the store's file.
int WriteFailed(QTextStream& err, const CIniSettingsStore& store) {
    err << "tesselcli: cannot write " << store.FilePath() << '\n';
    err.flush();
    return 1;
}

int RunConfig(const QStringList& args, const QString& programFolder, QTextStream& out,
              QTextStream& err) {
    const auto call = ParseCall(args);
    if (!call || call->positional.isEmpty())
        return Usage(err);
    const QString command = call->positional.front();
    const QStringList params = call->positional.mid(1);
    const qsizetype n = params.size();

    // Sets the word counts after the subcommand: list takes 0 or 1 words and no --type, get takes
    // 2, set takes 3 and needs --type, and unset takes 1 or 2 and no --type. An unknown subcommand
    // leaves valid false.
    bool valid = false;
    if (command == QLatin1String("list"))
        valid = n <= 1 && !call->type;
    else if (command == QLatin1String("get"))
        valid = n == 2;
    else if (command == QLatin1String("set"))
        valid = n == 3 && call->type.has_value();
    else if (command == QLatin1String("unset"))
        valid = (n == 1 || n == 2) && !call->type;
    if (!valid)
        return Usage(err);
    // The section name is checked for every subcommand that has one; the value name is checked
    // only for commands that take one.
    if (n >= 1 && !CIniSettingsStore::IsValidSectionName(params[0]))
        return Usage(err);
    if (n >= 2 && command != QLatin1String("list") &&
        !CIniSettingsStore::IsValidValueName(params[1]))
        return Usage(err);

    std::optional<int> intValue;
    std::optional<QByteArray> binaryValue;
    if (command == QLatin1String("set")) {
        // The assignment inside the condition keeps the parsed number or bytes for the write
        // below; a text value needs no parsing.
        if (*call->type == ValueType::Int && !(intValue = ParseIntArgument(params[2])))
            return Usage(err);
        if (*call->type == ValueType::Binary && !(binaryValue = ParseHexArgument(params[2])))
            return Usage(err);
    }

    OpenedStore opened = OpenStore(*call, programFolder);
    CIniSettingsStore& store = *opened.store;

    if (command == QLatin1String("list")) {
        const QStringList stored = store.Sections();
        QStringList sections = stored;
        // Filters case-insensitively with the name escaped, so that characters such as "." in the
        // section name count literally and "general" lists a section stored as "General".
        if (n == 1) // the one section asked for, named as stored
            sections = stored.filter(QRegularExpression(
                QStringLiteral("^") + QRegularExpression::escape(params[0]) + u'$',
                QRegularExpression::CaseInsensitiveOption));
        for (const QString& section : sections)
            for (const QString& name : store.ValueNames(section))
                out << section << '/' << name << '='
                    << store.StoredForm(section, name).value_or(QString()) << '\n';
        out.flush();
        return 0;
    }

    if (command == QLatin1String("get")) {
        // Without --type, get reads the value as text.
        const ValueType type = call->type.value_or(ValueType::Text);
        std::optional<QString> shown;
        if (type == ValueType::Int) {
            if (const auto v = store.ReadInt(params[0], params[1]))
                shown = QString::number(*v);
        } else if (type == ValueType::Text) {
            shown = store.ReadText(params[0], params[1]);
        } else if (const auto v = store.ReadBinary(params[0], params[1])) {
            shown = QString::fromLatin1(v->toHex());
        }
        // The value may be missing or unreadable as the asked type, as when --type int meets a
        // text value; both cases give exit code 1.
        if (!shown) {
            err << "tesselcli: " << params[0] << '/' << params[1] << " has no " << TypeName(type)
                << " value\n";
            err.flush();
            return 1;
        }
        out << *shown << '\n';
        out.flush();
        return 0;
    }

    // set and unset change the store: a freshly unpacked portable copy gets its first-run
    // reset now, so that tesselbox does not empty the file (and the new value) later.
    if (opened.portable && !opened.programFolder.isEmpty())
        CSettingsStoreChooser::RunPortableReset(store, opened.programFolder);

    bool ok = false;
    if (command == QLatin1String("set")) {
        switch (*call->type) {
        case ValueType::Int:
            ok = store.WriteInt(params[0], params[1], *intValue);
            break;
        case ValueType::Text:
            ok = store.WriteText(params[0], params[1], params[2]);
            break;
        case ValueType::Binary:
            ok = store.WriteBinary(params[0], params[1], *binaryValue);
            break;
        }
    } else {
        // unset with a NAME deletes that one value; without one it deletes the whole section.
        ok = n == 2 ? store.DeleteValue(params[0], params[1]) : store.DeleteSection(params[0]);
    }
    // Exit code 0 only when the write or delete succeeded.
    return ok ? 0 : WriteFailed(err, store);
}

} // namespace

namespace ConfigCommand {

QString UsageLine() {
    return QStringLiteral(
        "usage: tesselcli config list [SECTION] | get SECTION NAME [--type int|text|binary] | "
        "set SECTION NAME VALUE --type int|text|binary | unset SECTION [NAME]  "
        "[--portable DIR | --store FILE]");
}

// Accepts the full argument list only when it begins with "config", and hands on the words after
// it.
int Run(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err) {
    if (args.isEmpty() || args.front() != QLatin1String("config"))
        return Usage(err);
    return RunConfig(args.mid(1), programFolder, out, err);
}

} // namespace ConfigCommand
