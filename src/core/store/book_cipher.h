#pragma once

#include "core/store/book_keys.h"
#include "core/store/byte_text_codec.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// The encrypted book file, one piece at a time. For a book B the file is AES-256-CTR(key, IV) of P + padding,
// where P is B with each byte taken as a character and encoded as UTF-8 and the padding is PKCS#7 to 16 bytes;
// the counter block starts at the IV and counts as one 128-bit big-endian number. The file holds nothing else.
//
// Neither class keeps more than one piece: memory does not grow with the book. Both are used from one thread at
// a time (any thread).
namespace lorevane::store {

struct CipherContext;

class BookEncryptor {
public:
    explicit BookEncryptor(const BookKeys& keys);
    ~BookEncryptor();
    BookEncryptor(const BookEncryptor&) = delete;
    BookEncryptor& operator=(const BookEncryptor&) = delete;

    // Appends to out the file bytes for the next bytes of the book.
    void update(QByteArrayView bookBytes, QByteArray& out);
    // Appends the encrypted padding, 1 to 16 bytes. Nothing may follow.
    void finish(QByteArray& out);

    // Bytes of P so far (the file is this plus the padding).
    qint64 plaintextSize() const { return m_plaintextSize; }

private:
    std::unique_ptr<CipherContext> m_cipher;
    qint64 m_plaintextSize = 0;
    bool m_finished = false;
};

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

    std::unique_ptr<CipherContext> m_cipher;
    Utf8LowByteDecoder m_decoder;
    QByteArray m_held; // decrypted bytes not yet known to be P rather than padding (at most one block)
    QByteArray m_scratch;
    qint64 m_fileSize = 0;
    bool m_finished = false;
};

} // namespace lorevane::store
