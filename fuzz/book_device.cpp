// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The random-access book device over arbitrary decrypted text: the input's first byte picks the index step
// (4 to 259 bytes, so that a small input has many entries and pieces of work); the rest, encrypted under a fixed
// key, is the whole file (so its length and padding are the input's too). The device must open exactly when the
// in-memory decryption succeeds, with the same error otherwise, and every read, at positions and lengths drawn
// from the input, must equal that stretch of the book.
#include "core/errors.h"
#include "core/store/book_cipher.h"
#include "core/store/book_file_device.h"
#include "core/store/book_file_reader.h"
#include "core/store/book_keys.h"
#include "fuzz_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace lorevane;
using namespace lorevane::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const BookKeys keys = BookKeys::fromBytes(QByteArray(BookKeys::kKeySize, char(7)),
                                                     QByteArray(BookKeys::kIvSize, char(0xFF)));
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const qint64 step = 4 + data[0];
    QByteArray file = fuzz::bytesOf(data + 1, size - 1);
    BookKeystream(keys, 0).apply(file.data(), file.size());
    const QString path = dir.filePath(QStringLiteral("book.enc"));
    {
        QFile out(path);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(out.write(file) == file.size());
    }

    QByteArray book;
    QString refused;
    try {
        book = decryptBookFileToMemory(path, keys);
    } catch (const FormatException& e) {
        refused = e.description();
    }
    std::unique_ptr<BookFileDevice> device;
    try {
        device = BookFileDevice::openFileBlocking(path, keys, step);
    } catch (const FormatException& e) {
        FUZZ_CHECK(e.description() == refused, e.description());
        return 0;
    }
    FUZZ_CHECK(refused.isEmpty(), refused);
    FUZZ_CHECK(device->size() == book.size());
    const auto& entries = device->index().entries();
    FUZZ_CHECK(!entries.empty() && entries.front().bookOffset == 0 && entries.front().plainOffset == 0);
    for (size_t i = 1; i < entries.size(); ++i) {
        FUZZ_CHECK(entries[i].bookOffset > entries[i - 1].bookOffset);
        FUZZ_CHECK(entries[i].plainOffset - entries[i - 1].plainOffset <= step + 3);
    }

    // Reads drawn from the input's bytes, each seeking first, some going backwards.
    const qint64 end = book.size();
    for (std::size_t i = 1; i + 1 < size && i < 64; i += 2) {
        const qint64 at = end == 0 ? 0 : (qint64(data[i]) * 131 + qint64(i) * 17) % (end + 2);
        const qint64 length = 1 + qint64(data[i + 1]) * (i % 3 == 0 ? 37 : 1);
        FUZZ_CHECK(device->seek(at));
        const QByteArray got = device->read(length);
        const QByteArray want = at >= end ? QByteArray() : book.mid(at, length);
        FUZZ_CHECK(got == want, QStringLiteral("read of %1 at %2").arg(length).arg(at));
    }
    // Each entry read from the last to the first, so that every read decodes afresh from its own entry.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        FUZZ_CHECK(device->seek(entry->bookOffset));
        FUZZ_CHECK(device->read(4) == book.mid(entry->bookOffset, 4), QString::number(entry->bookOffset));
    }
    device->seek(0);
    FUZZ_CHECK(device->readAll() == book);
    return 0;
}
