#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The settings store: integer, text and binary values addressed by a section name and a value
// name. Names compare case-insensitively. Components read and write their values through this
// interface only, so none of them knows which file (or other back-end) holds them.
//
// Reads never fail: a value that is absent or cannot be read as the asked type gives nullopt
// (and the Get* helpers give the caller's default). Writes report success; callers of the
// program ignore a failed write, tools may report it.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;

    // The stored integer; nullopt when absent or not a number.
    virtual std::optional<int> ReadInt(const QString& section, const QString& name) const = 0;
    // The stored text; nullopt when absent.
    virtual std::optional<QString> ReadText(const QString& section, const QString& name) const = 0;
    // The stored bytes; nullopt when absent, empty or unreadable.
    virtual std::optional<QByteArray> ReadBinary(const QString& section,
                                                 const QString& name) const = 0;

    virtual bool WriteInt(const QString& section, const QString& name, int value) = 0;
    // A null text (nullopt) deletes the value; a null name (QString()) deletes the whole
    // section.
    virtual bool WriteText(const QString& section, const QString& name,
                           const std::optional<QString>& text) = 0;
    virtual bool WriteBinary(const QString& section, const QString& name,
                             const QByteArray& bytes) = 0;

    // Deleting what is absent succeeds.
    virtual bool DeleteValue(const QString& section, const QString& name) = 0;
    virtual bool DeleteSection(const QString& section) = 0;

    // Listing for tools: the sections, the value names of one section (as stored, including
    // the names of extended text forms) and a value's stored form (the text after the equals
    // sign, nothing decoded).
    virtual QStringList Sections() const = 0;
    virtual QStringList ValueNames(const QString& section) const = 0;
    virtual std::optional<QString> StoredForm(const QString& section,
                                              const QString& name) const = 0;

    // Writes between BeginBatch and the matching EndBatch reach the disk once, at the end of
    // the outermost batch. EndBatch reports whether that write succeeded.
    virtual void BeginBatch() = 0;
    virtual bool EndBatch() = 0;

    // Reads with a default.
    int GetInt(const QString& section, const QString& name, int defaultValue) const {
        return ReadInt(section, name).value_or(defaultValue);
    }
    QString GetText(const QString& section, const QString& name,
                    const QString& defaultValue = QString()) const {
        return ReadText(section, name).value_or(defaultValue);
    }
    QByteArray GetBinary(const QString& section, const QString& name) const {
        return ReadBinary(section, name).value_or(QByteArray());
    }
};

// Holds a batch open for its lifetime:
//     CSettingsBatch batch(store);  ... writes ...  (written when batch ends)
class CSettingsBatch {
public:
    explicit CSettingsBatch(ISettingsStore& store) : m_store(&store) { m_store->BeginBatch(); }
    ~CSettingsBatch() { End(); }
    CSettingsBatch(const CSettingsBatch&) = delete;
    CSettingsBatch& operator=(const CSettingsBatch&) = delete;

    // Ends the batch now; the result of the write (true when the batch already ended).
    bool End() {
        if (!m_store)
            return m_result;
        m_result = m_store->EndBatch();
        m_store = nullptr;
        return m_result;
    }

private:
    ISettingsStore* m_store;
    bool m_result = true;
};
