/*
 * Whole-file read and write helpers for the settings tests, plus a gtest printer that shows a
 * QString quoted in failure messages; a file that cannot be opened reads as an empty array.
 */
#pragma once

#include "support/FileSizeLimit.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <ostream>
#include <sys/resource.h>

// Small file helpers for the settings tests.
inline QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Success only when every byte was written.
    return f.write(bytes) == bytes.size();
}

// Readable test failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
