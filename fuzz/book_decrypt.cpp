// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading encrypted book files: arbitrary file bytes under an arbitrary key and IV (the input's first 32 and
// next 16 bytes; the rest is the file). A damaged file may only fail with FormatException; the result must not
// depend on how the file is cut into pieces or whether it is read from disk; and the rest of the input, taken as
// a book, must come back unchanged after encryption in two pieces.
#include "core/errors.h"
#include "core/store/book_cipher.h"
#include "core/store/book_file_reader.h"
#include "core/store/book_keys.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace lorevane;
using namespace lorevane::store;

namespace {

struct Outcome {
    std::optional<QByteArray> book; // none: refused
    QString error;
    bool operator==(const Outcome&) const = default;
};

// pieceSize 0: the whole file at once; otherwise pieces of growing size starting at pieceSize.
Outcome decryptInMemory(const BookKeys& keys, QByteArrayView file, qsizetype pieceSize)
{
    BookDecryptor decryptor(keys);
    QByteArray out;
    try {
        if (pieceSize == 0) {
            decryptor.update(file, out);
        } else {
            for (qsizetype at = 0; at < file.size(); at += pieceSize++)
                decryptor.update(file.sliced(at, std::min(pieceSize, file.size() - at)), out);
        }
        decryptor.finish(out);
    } catch (const FormatException& e) {
        return {std::nullopt, e.message()};
    }
    return {out, {}};
}

Outcome decryptFromDisk(const BookKeys& keys, QByteArrayView file)
{
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("book.enc"));
    QFile out(path);
    FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(out.write(file.data(), file.size()) == file.size());
    out.close();
    try {
        // The stored form of the keys, as the viewer's decryption gets them.
        return {decryptBookFileToMemory(path, BookKeys::fromBase64(keys.keyBase64(), keys.ivBase64())), {}};
    } catch (const FormatException& e) {
        return {std::nullopt, e.message()};
    }
}

QByteArray encryptInTwoPieces(const BookKeys& keys, QByteArrayView book, qsizetype split)
{
    QByteArray file;
    const QByteArrayView first = book.first(split), second = book.sliced(split);
    encryptBookPiece(keys, 0, first, file);
    encryptBookPiece(keys, plaintextSize(first), second, file);
    file += encryptedPadding(keys, plaintextSize(book));
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kKeysSize = BookKeys::kKeySize + BookKeys::kIvSize;
    if (size < kKeysSize)
        return 0;
    const QByteArray input = fuzz::bytesOf(data, size);
    const BookKeys keys = BookKeys::fromBytes(input.first(BookKeys::kKeySize),
                                              input.sliced(BookKeys::kKeySize, BookKeys::kIvSize));
    const QByteArrayView rest = QByteArrayView(input).sliced(kKeysSize);

    const Outcome whole = decryptInMemory(keys, rest, 0);
    if (whole.book) {
        FUZZ_CHECK(!rest.isEmpty() && rest.size() % 16 == 0);
        FUZZ_CHECK(whole.book->size() <= rest.size());
    }
    FUZZ_CHECK(decryptInMemory(keys, rest, 1) == whole, whole.error);
    FUZZ_CHECK(decryptInMemory(keys, rest, 15) == whole, whole.error);
    FUZZ_CHECK(decryptFromDisk(keys, rest) == whole, whole.error);

    const qsizetype split = rest.isEmpty() ? 0 : qsizetype(std::uint8_t(rest.front())) % (rest.size() + 1);
    const QByteArray file = encryptInTwoPieces(keys, rest, split);
    FUZZ_CHECK(file.size() == (plaintextSize(rest) / 16 + 1) * 16);
    const Outcome back = decryptInMemory(keys, file, 7);
    FUZZ_CHECK(back.book && *back.book == rest, back.error);
    return 0;
}
