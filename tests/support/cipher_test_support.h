// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/book_keys.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Shared by the cipher and writer tests: random books, the file format built independently of the project's
// code (Qt's own UTF-8 encoder, the openssl command), and a look at what a directory holds.
namespace lorevane::test {

inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(256));
    return bytes;
}

// P: each byte as a character, encoded as UTF-8 by Qt.
inline QByteArray plaintextOf(const QByteArray& book) { return QString::fromLatin1(book).toUtf8(); }

inline QByteArray pkcs7(QByteArray p)
{
    const int k = 16 - int(p.size() % 16);
    p.append(k, char(k));
    return p;
}

// AES-256-CTR through the openssl command line, without padding ("-d" and "-e" are the same keystream; both
// are run as asked so that each direction is checked with the tool's own mode).
inline QByteArray opensslCtr(const char* direction, const QByteArray& input, const store::BookKeys& keys)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in")), out = dir.filePath(QStringLiteral("out"));
    QFile inFile(in);
    if (!inFile.open(QIODevice::WriteOnly) || inFile.write(input) != input.size()) {
        ADD_FAILURE() << "cannot write " << in.toStdString();
        return {};
    }
    inFile.close();
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("enc"), QString::fromLatin1(direction), QStringLiteral("-aes-256-ctr"),
                   QStringLiteral("-nopad"), QStringLiteral("-K"), QString::fromLatin1(keys.key().toHex()),
                   QStringLiteral("-iv"), QString::fromLatin1(keys.iv().toHex()), QStringLiteral("-in"), in,
                   QStringLiteral("-out"), out});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl failed: " << openssl.readAllStandardError().toStdString();
        return {};
    }
    QFile outFile(out);
    if (!outFile.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "openssl wrote nothing";
        return {};
    }
    return outFile.readAll();
}

// Every entry of dir, hidden ones included, sorted.
inline QStringList entriesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

} // namespace lorevane::test
