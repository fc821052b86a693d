// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/store/book_keys.h"
#include "core/store/byte_text_codec.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// The encrypted book file. For a book B the file is AES-256-CTR(key, IV) of P + padding, where P is B with
// each byte taken as a character and encoded as UTF-8, the padding is PKCS#7 to 16 bytes, and the counter
// block starts at the IV and counts as one 128-bit big-endian number, wrapping to zero. The file holds
// nothing else.
//
// Counter mode lets any piece of P be encrypted on its own once its offset in P is known, so a book can be
// encrypted in pieces on several threads. Nothing here keeps more than the piece at hand.
namespace lorevane::store {

// The keystream of one book from a given offset of P on. One thread at a time.
class BookKeystream {
public:
    // Positioned at plaintextOffset: its counter block is IV + plaintextOffset / 16.
    BookKeystream(const BookKeys& keys, qint64 plaintextOffset);
    ~BookKeystream();
    BookKeystream(const BookKeystream&) = delete;
    BookKeystream& operator=(const BookKeystream&) = delete;

    // XORs data with the next size keystream bytes, in place.
    void apply(char* data, qsizetype size);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

// Makes one keystream with a throwaway key, so that the first book opened does not pay for the cipher's start:
// OpenSSL reads its configuration and loads its providers when the first cipher is made (about 4 ms). Any
// thread; throws Exception where BookKeystream would.
void warmUpBookCipher();

// P's length for these book bytes: one byte each, two for each byte of 0x80 or more.
qint64 plaintextSize(QByteArrayView bookBytes);

// Appends to out the file bytes for bookBytes, whose P starts at plaintextOffset. Any thread.
void encryptBookPiece(const BookKeys& keys, qint64 plaintextOffset, QByteArrayView bookBytes,
                      QByteArray& out);

// The file's last 1 to 16 bytes: the encrypted padding of a P of plaintextSize bytes. Any thread.
QByteArray encryptedPadding(const BookKeys& keys, qint64 plaintextSize);

// P's length in an encrypted book file of fileSize bytes whose last block decrypts to lastBlock (16 bytes; any
// when the file is empty). Throws FormatException when the file is empty, when its length is not a multiple of
// 16, or when lastBlock does not end in PKCS#7 padding.
qint64 unpaddedSize(qint64 fileSize, QByteArrayView lastBlock);

// Overwrites every byte the buffer has room for (its capacity, not only its size), then empties it, keeping the
// block. For buffers that held a book in clear.
void wipeBuffer(QByteArray& buffer);
// Resizes a buffer that holds book bytes in clear; when it must move to a bigger block, the block it leaves is
// wiped first, so no copy of the plaintext is left behind in freed memory.
void resizeWiping(QByteArray& buffer, qsizetype size);

// Reads the file back a piece at a time. One thread at a time (any thread). Its scratch buffers are wiped as they
// grow and when it is destroyed.
class BookDecryptor {
public:
    explicit BookDecryptor(const BookKeys& keys);
    ~BookDecryptor();
    BookDecryptor(const BookDecryptor&) = delete;
    BookDecryptor& operator=(const BookDecryptor&) = delete;

    // Appends to out the book bytes that the next bytes of the file complete. The last block is held back
    // until finish(), since only then is it known to carry the padding.
    void update(QByteArrayView fileBytes, QByteArray& out);
    // Checks the whole file and appends the rest of the book. Throws FormatException when the file was empty,
    // when its length is not a multiple of 16, or when its padding is not PKCS#7. Damaged UTF-8 is not an
    // error: it comes out as replacement bytes.
    void finish(QByteArray& out);

    qint64 fileSize() const { return m_fileSize; }

private:
    void decodeInto(const char* plain, qsizetype size, QByteArray& out);

    BookKeystream m_keystream;
    Utf8LowByteDecoder m_decoder;
    QByteArray m_held; // decrypted bytes not yet known to be P rather than padding (at most one block)
    QByteArray m_scratch;
    qint64 m_fileSize = 0;
    bool m_finished = false;
};

} // namespace lorevane::store
