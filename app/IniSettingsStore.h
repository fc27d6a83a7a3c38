#pragma once

#include "app/SettingsStore.h"

#include <QByteArrayView>

#include <sys/stat.h>

#include <mutex>
#include <vector>

// The settings store kept in one file in the Windows INI layout: a line "[Section]" opens a
// section, then one line "name=value" per value. Both back-ends use it: the portable
// "options.dat" beside the program and the user's settings.ini.
//
// Value encoding (the file is in windows-1252, the extended values in UTF-8):
// - integer: decimal text;
// - binary: two capital letters per byte, 'A' + low four bits then 'A' + high four bits
//   (0x3C is "MD"); an empty value reads as absent;
// - text: plain form "name=value" in windows-1252 when the text holds no tab, CR, LF and no
//   character from 128 up; otherwise the extended form "name|ex=value": backslash doubled,
//   tab, CR and LF written as \t \r \n, encoded as UTF-8. A text beginning or ending with a
//   space (or beginning and ending with a double quote) is enclosed in double quotes.
//   Reading removes one pair of enclosing double quotes.
//
// Reading an extended value: "\n", "\r", "\t" give LF, CR, tab; a backslash followed by any
// other character gives that character; a single backslash at the very end gives a backslash.
//
// The file is read again whenever its identity, size or modification time changed, so a
// read sees what another process wrote. Every write goes to disk at once (or at the end of
// the outermost batch) through a temporary file in the same folder that is renamed over the
// old one, so the file is never half-written; a failed write leaves the old file as it was.
// Lines that cannot be read (no '=', no section, empty names, junk) are skipped and are gone
// after the next write; NUL bytes end a line. Of sections or values that appear twice, the
// first counts. Of a huge file only the first kMaxFileSize bytes and kMaxValues values count.
class CIniSettingsStore : public ISettingsStore {
public:
    // The portable file cuts texts read to this many characters (and extended values to this
    // many bytes).
    static constexpr int kPortableTextLimit = 4095;
    // Only this much of a (damaged) file is read, and at most this many values.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
    static constexpr int kMaxValues = 100000;

    // textLimit 0: texts are not cut.
    explicit CIniSettingsStore(QString filePath, int textLimit = 0);

    const QString& FilePath() const { return m_filePath; }
    int TextLimit() const { return m_textLimit; }

    // Empties the store (a zero-length file).
    bool Clear();

    std::optional<int> ReadInt(const QString& section, const QString& name) const override;
    std::optional<QString> ReadText(const QString& section, const QString& name) const override;
    std::optional<QByteArray> ReadBinary(const QString& section,
                                         const QString& name) const override;
    bool WriteInt(const QString& section, const QString& name, int value) override;
    bool WriteText(const QString& section, const QString& name,
                   const std::optional<QString>& text) override;
    bool WriteBinary(const QString& section, const QString& name, const QByteArray& bytes) override;
    bool DeleteValue(const QString& section, const QString& name) override;
    bool DeleteSection(const QString& section) override;
    QStringList Sections() const override;
    QStringList ValueNames(const QString& section) const override;
    std::optional<QString> StoredForm(const QString& section, const QString& name) const override;
    void BeginBatch() override;
    bool EndBatch() override;

    // Names the file layout can hold: not empty, no line break or NUL, no surrounding
    // blanks, only windows-1252 characters; a section name without ']', a value name without
    // '=' and not beginning with '['.
    static bool IsValidSectionName(const QString& section);
    static bool IsValidValueName(const QString& name);

    // The encodings, for tests and tools.
    static QByteArray EncodeBinary(const QByteArray& bytes);
    static std::optional<QByteArray> DecodeBinary(QByteArrayView letters);
    static QString EscapeExtended(const QString& text);
    static QString UnescapeExtended(const QString& text);
    static bool NeedsExtendedForm(const QString& text);
    // Decimal (or 0x hexadecimal) integer at the start of the text, as a 32-bit value.
    static std::optional<int> ParseInt(const QString& text);

private:
    struct Entry {
        QString name;
        QByteArray raw; // the text after '=', without surrounding blanks, quotes kept
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    struct FileStamp {
        bool exists = false;
        quint64 dev = 0, ino = 0;
        qint64 size = 0;
        qint64 mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
        bool operator==(const FileStamp&) const = default;
    };

    static FileStamp StampOf(const struct stat& st);
    FileStamp Stamp() const;
    void Refresh() const;
    void Parse(const QByteArray& data) const;
    QByteArray Serialize() const;
    bool Save();
    bool Finish(bool changed);

    const Section* FindSection(const QString& section) const;
    const Entry* FindEntry(const QString& section, const QString& name) const;
    std::optional<QByteArray> ReadUnquoted(const QString& section, const QString& name) const;
    bool SetRaw(const QString& section, const QString& name, const QByteArray& raw);
    bool RemoveRaw(const QString& section, const QString& name);

    const QString m_filePath;
    const int m_textLimit;
    mutable std::recursive_mutex m_mutex;
    mutable std::vector<Section> m_sections;
    mutable FileStamp m_stamp;
    mutable bool m_loaded = false;
    bool m_dirty = false; // changes not yet on disk (inside a batch)
    int m_batchDepth = 0;
};
