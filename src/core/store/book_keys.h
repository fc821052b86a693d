// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

namespace lorevane::store {

// One book's AES-256 key (32 bytes) and initial counter block (16 bytes). Never logged: neither this type nor
// its errors ever put the bytes or their Base64 text into a message.
class BookKeys {
public:
    static constexpr int kKeySize = 32;
    static constexpr int kIvSize = 16;

    // A fresh key, then a fresh IV, from OpenSSL's cryptographically secure generator. Throws Exception when
    // the generator cannot deliver.
    static BookKeys generate();

    // The texts as kept in the secure store: standard Base64 with "=" padding. Throws FormatException when a
    // text is not Base64 or does not decode to the right number of bytes.
    static BookKeys fromBase64(const QString& keyBase64, const QString& ivBase64);

    // Raw bytes; throws FormatException when the sizes are wrong.
    static BookKeys fromBytes(QByteArray key, QByteArray iv);

    const QByteArray& key() const { return m_key; }
    const QByteArray& iv() const { return m_iv; }

    // 44 and 24 characters.
    QString keyBase64() const;
    QString ivBase64() const;

private:
    BookKeys(QByteArray key, QByteArray iv);

    QByteArray m_key;
    QByteArray m_iv;
};

} // namespace lorevane::store
