// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/book_keys.h"

#include "core/errors.h"
#include "core/pinned_strings.h"

#include <openssl/rand.h>

namespace lorevane::store {

namespace {

// Builds a book's key and IV from fresh random bytes, stored Base64 text or raw bytes, and turns
// them back into text. Text is decoded strictly, then joins raw bytes at the size checks in
// fromBytes(), while fresh bytes take their sizes from the same constants. The private constructor
// checks nothing, so every path must settle the sizes before it.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Any result but 1 is a failure, and throwing here keeps the uninitialized buffer from
    // becoming a key.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), size) != 1)
        throw Exception(pinned::error::kRandomGeneratorFailed);
    return bytes;
}

QByteArray decodeBase64(const QString& text, const char* what)
{
    // Strict: a stray character, missing padding or data after the padding is an error, not silently skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A 32-byte key takes 44 characters; without its "=" it has 43, and 43 % 4 = 3 is refused.
    // Empty text passes here and fails the size check in fromBytes().
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || text.size() % 4 != 0)
        throw FormatException(QString(pinned::error::kStoredKeyNotBase64).arg(QLatin1String(what)));
    return decoded.decoded;
}

} // namespace

BookKeys::BookKeys(QByteArray key, QByteArray iv)
    : m_key(std::move(key))
    , m_iv(std::move(iv))
{
}

BookKeys BookKeys::generate()
{
    QByteArray key = randomBytes(kKeySize);
    QByteArray iv = randomBytes(kIvSize);
    return BookKeys(std::move(key), std::move(iv));
}

BookKeys BookKeys::fromBase64(const QString& keyBase64, const QString& ivBase64)
{
    return fromBytes(decodeBase64(keyBase64, pinned::error::kKeyName),
                     decodeBase64(ivBase64, pinned::error::kIvName));
}

BookKeys BookKeys::fromBytes(QByteArray key, QByteArray iv)
{
    if (key.size() != kKeySize)
        throw FormatException(QString(pinned::error::kKeySize).arg(kKeySize).arg(key.size()));
    if (iv.size() != kIvSize)
        throw FormatException(QString(pinned::error::kIvSize).arg(kIvSize).arg(iv.size()));
    return BookKeys(std::move(key), std::move(iv));
}

QString BookKeys::keyBase64() const { return QString::fromLatin1(m_key.toBase64()); }

QString BookKeys::ivBase64() const { return QString::fromLatin1(m_iv.toBase64()); }

} // namespace lorevane::store
