// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The random-access book device: every read equals the same stretch of the book decrypted whole in memory, and
// a damaged file fails as it does there.
#include "support/cipher_test_support.h"
#include "support/task_helpers.h"

#include "core/errors.h"
#include "core/store/book_cipher.h"
#include "core/store/book_file_device.h"
#include "core/store/book_file_reader.h"
#include "core/store/positional_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

using namespace lorevane;
using namespace lorevane::store;

namespace {

constexpr qint64 kStep = BookFileIndex::kStep;

// The IV is close to all ones, so the counter wraps a few blocks in: reads that start past that still agree.
const BookKeys keys = BookKeys::fromBase64(QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="),
                                           QStringLiteral("////////////////////8A=="));

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray encrypted(QByteArray bytes, const BookKeys& with = keys)
{
    BookKeystream(with, 0).apply(bytes.data(), bytes.size());
    return bytes;
}

// The file for a given P (UTF-8 text, well-formed or not).
QByteArray fileOf(const QByteArray& plaintext) { return encrypted(test::pkcs7(plaintext)); }

// A book of size bytes of which about one in `every` is 0x80 or more (0: none).
QByteArray bookWithHighBytes(qsizetype size, int every, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray book(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        book[i] =
            char(every > 0 && gen.bounded(every) == 0 ? 0x80 + gen.bounded(128) : 0x20 + gen.bounded(95));
    return book;
}

// Random bytes, so every kind of malformed UTF-8, with the sequences that are hardest for an index planted at
// every step: a lead byte just before it, continuation runs across it, a four-byte character over it.
QByteArray damagedText(qsizetype size, quint32 seed, qint64 step)
{
    QByteArray p = test::randomBytes(size, seed);
    const QByteArray around[] = {QByteArray::fromHex("c2"),       QByteArray::fromHex("e180"),
                                 QByteArray::fromHex("f09f98"),   QByteArray::fromHex("8080808080"),
                                 QByteArray::fromHex("c2c2c2c2"), QByteArray::fromHex("f0")};
    int k = 0;
    for (qsizetype at = step; at + 8 < size; at += step, ++k) {
        const QByteArray& lead = around[k % std::size(around)];
        p.replace(at - lead.size(), lead.size(), lead);
        p.replace(at, 3, QByteArray::fromHex(k % 2 ? "808080" : "9f9881"));
    }
    return p;
}

class BookFileDeviceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

struct ReadCase {
    const char* name;
    QByteArray file;
    qint64 step = kStep; // small steps give a small book many entries and pieces of work
};

TEST_F(BookFileDeviceTest, EveryReadEqualsTheBookDecryptedInMemory)
{
    const ReadCase cases[] = {
        {"empty book", fileOf({})},
        {"one high byte", fileOf(test::plaintextOf(QByteArray::fromHex("ff")))},
        {"ASCII only, P not a multiple of 16",
         fileOf(test::plaintextOf(bookWithHighBytes(3 * kStep + 7, 0, 1)))},
        {"few high bytes", fileOf(test::plaintextOf(bookWithHighBytes(5 * kStep + 1, 200, 2)))},
        {"all random bytes (half high), over several pieces of work",
         fileOf(test::plaintextOf(test::randomBytes(2'700'000, 3)))},
        {"damaged text planted at every index step", fileOf(damagedText(2'200'000, 4, kStep))},
        {"damaged text, 64-byte steps", fileOf(damagedText(300'000, 5, 64)), 64},
        {"few high bytes, 16-byte steps", fileOf(test::plaintextOf(bookWithHighBytes(50'000, 7, 6))), 16},
        {"ends inside a character", fileOf(QByteArray(kStep - 1, 'a') + QByteArray::fromHex("f09f"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("book.enc");
        writeFile(file, c.file);
        const QByteArray book = decryptBookFileToMemory(file, keys);
        std::unique_ptr<BookFileDevice> device = BookFileDevice::openFileBlocking(file, keys, c.step);
        ASSERT_TRUE(device->isOpen());
        EXPECT_FALSE(device->isSequential());
        ASSERT_EQ(device->size(), book.size());
        EXPECT_TRUE(device->readAll() == book);

        // Reads at random places; then around every index entry from the last to the first, so that each read
        // lies behind the last one and decodes afresh from its entry; then at the end.
        QBuffer reference;
        reference.setData(book);
        reference.open(QIODevice::ReadOnly);
        QRandomGenerator gen(42);
        std::vector<std::pair<qint64, qint64>> reads;
        for (int i = 0; i < 200; ++i)
            reads.emplace_back(gen.bounded(book.size() + 2), gen.bounded(i % 10 == 0 ? 300'000 : 2'000));
        const auto& entries = device->index().entries();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            for (qint64 at : {entry->bookOffset + 1, entry->bookOffset, entry->bookOffset - 1})
                reads.emplace_back(std::max<qint64>(0, at), 3);
        for (qint64 at : {book.size() - 5, book.size() - 1, book.size(), book.size() + 10})
            reads.emplace_back(std::max<qint64>(0, at), 8);
        // Back and forth between a few far places, as a parser between a page and its objects: served again from
        // the pieces kept, which must still be where they were.
        for (int round = 0; round < 3; ++round)
            for (qint64 at :
                 {book.size() / 2, qint64(7), book.size() - 700, book.size() / 3, book.size() / 2 + 40})
                reads.emplace_back(std::max<qint64>(0, at), 600);
        for (const auto& [at, length] : reads) {
            ASSERT_TRUE(device->seek(at));
            reference.seek(at);
            ASSERT_EQ(device->read(length), reference.read(length))
                << "at " << at << ", " << length << " bytes";
        }
        // One long sequential scan in small reads, as a parser walks through a stream.
        device->seek(0);
        QByteArray scanned;
        while (!device->atEnd())
            scanned += device->read(4'093);
        EXPECT_TRUE(scanned == book);
    }
}

TEST_F(BookFileDeviceTest, TheIndexIsTheSameWhateverTheThreadsThatBuildIt)
{
    // Pieces of work of 64 steps: a few hundred of them, shared by four threads in whatever order they come.
    const QString path = this->path("book.enc");
    writeFile(path, fileOf(damagedText(400'000, 8, 16)));
    const PositionalFile file(path);
    QThreadPool one, four;
    one.setMaxThreadCount(1);
    four.setMaxThreadCount(4);
    const BookFileIndex alone = BookFileIndex::build(file, keys, &one, 16);
    const BookFileIndex shared = BookFileIndex::build(file, keys, &four, 16);
    EXPECT_EQ(alone.bookSize(), decryptBookFileToMemory(path, keys).size());
    EXPECT_EQ(shared.bookSize(), alone.bookSize());
    ASSERT_EQ(shared.entries().size(), alone.entries().size());
    for (size_t i = 0; i < alone.entries().size(); ++i) {
        ASSERT_EQ(shared.entries()[i].bookOffset, alone.entries()[i].bookOffset) << i;
        ASSERT_EQ(shared.entries()[i].plainOffset, alone.entries()[i].plainOffset) << i;
    }
}

TEST_F(BookFileDeviceTest, AFileCutShortWhileOpenFailsAsUnreadable)
{
    const QString path = this->path("book.enc");
    const QByteArray book = bookWithHighBytes(600'000, 4, 10);
    writeFile(path, fileOf(test::plaintextOf(book)));
    std::unique_ptr<BookFileDevice> device = BookFileDevice::openFileBlocking(path, keys);
    const PositionalFile file(path);
    ASSERT_TRUE(QFile::resize(path, 300'000));

    // A new pass over the cut file fails; a read past the cut fails, and one before it still succeeds.
    EXPECT_THROW(BookFileIndex::build(file, keys), FileSystemException);
    device->seek(500'000);
    char buffer[100];
    EXPECT_EQ(device->read(buffer, sizeof buffer), -1);
    EXPECT_FALSE(device->errorString().isEmpty());
    device->seek(10);
    EXPECT_EQ(device->read(buffer, sizeof buffer), qint64(sizeof buffer));
    EXPECT_EQ(QByteArray(buffer, sizeof buffer), book.mid(10, sizeof buffer));
}

TEST_F(BookFileDeviceTest, DamagedFilesFailWithTheInMemoryErrors)
{
    const ReadCase cases[] = {
        {"empty", {}},
        {"15 bytes", QByteArray(15, 'x')},
        {"33 bytes", QByteArray(33, 'x')},
        {"last byte 0", encrypted(QByteArray(15, 'a') + '\0')},
        {"padding bytes differ", encrypted(QByteArray(13, 'a') + QByteArray::fromHex("020303"))},
        {"wrong key",
         encrypted(test::pkcs7("%PDF-1.7"),
                   BookKeys::fromBase64(QStringLiteral("QkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkI="),
                                        keys.ivBase64()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("bad.enc");
        writeFile(file, c.file);
        QString expected;
        try {
            decryptBookFileToMemory(file, keys);
        } catch (const FormatException& e) {
            expected = e.description();
        }
        ASSERT_FALSE(expected.isEmpty()) << "the in-memory decryption accepted it";
        try {
            BookFileDevice::openFileBlocking(file, keys);
            ADD_FAILURE() << "opened";
        } catch (const FormatException& e) {
            EXPECT_EQ(e.description(), expected);
        }
    }
    EXPECT_THROW(BookFileDevice::openFileBlocking(path("missing.enc"), keys), FileSystemException);
    EXPECT_THROW(BookFileDevice::openFileBlocking(dir.path(), keys), FileSystemException);
}

// The index kept beside a book saves later openings the pass, and is taken only when it is exactly this file's:
// anything else is passed over, made again from the file and kept in its place.
TEST_F(BookFileDeviceTest, AKeptIndexIsTakenOnlyWhenItIsThisFilesAndIsMadeAgainOtherwise)
{
    const QString book = path("book.enc");
    const QString index = path("book.idx");
    const QByteArray text = damagedText(300'000, 11, 64);
    writeFile(book, fileOf(text));
    const QByteArray content = decryptBookFileToMemory(book, keys);
    const auto open = [&] { return BookFileDevice::openFileBlocking(book, keys, 64, index); };
    const auto expectSameEntries = [](const BookFileIndex& a, const BookFileIndex& b) {
        EXPECT_EQ(a.bookSize(), b.bookSize());
        EXPECT_EQ(a.plainSize(), b.plainSize());
        EXPECT_EQ(a.step(), b.step());
        ASSERT_EQ(a.entries().size(), b.entries().size());
        for (size_t i = 0; i < a.entries().size(); ++i) {
            ASSERT_EQ(a.entries()[i].bookOffset, b.entries()[i].bookOffset) << i;
            ASSERT_EQ(a.entries()[i].plainOffset, b.entries()[i].plainOffset) << i;
        }
    };

    std::unique_ptr<BookFileDevice> first = open();
    EXPECT_FALSE(first->indexWasKept());
    ASSERT_TRUE(QFile::exists(index)) << "the first opening keeps what its pass made";
    QFile kept(index);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray keptBytes = kept.readAll();
    kept.close();
    QByteArray bookSize(8, '\0');
    qToLittleEndian<qint64>(first->index().bookSize(), bookSize.data());
    EXPECT_FALSE(keptBytes.contains(bookSize)) << "the kept index is not in clear";
    std::unique_ptr<BookFileDevice> second = open();
    EXPECT_TRUE(second->indexWasKept());
    expectSameEntries(second->index(), first->index());
    EXPECT_TRUE(second->readAll() == content);
    second->seek(content.size() / 2 + 3);
    EXPECT_EQ(second->read(5000), content.mid(content.size() / 2 + 3, 5000));

    const BookKeys otherKeys =
        BookKeys::fromBase64(QStringLiteral("QkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkI="), keys.ivBase64());
    const auto flipped = [&](qsizetype at) {
        QByteArray bytes = keptBytes;
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    struct Refused {
        const char* name;
        std::function<void()> make;
    };
    const Refused refused[] = {
        {"a byte of the magic changed", [&] { writeFile(index, flipped(2)); }},
        {"a byte of the IV changed", [&] { writeFile(index, flipped(10)); }},
        {"a byte of the entries changed", [&] { writeFile(index, flipped(keptBytes.size() / 2)); }},
        {"a byte of the MAC changed", [&] { writeFile(index, flipped(keptBytes.size() - 1)); }},
        {"cut short", [&] { writeFile(index, keptBytes.first(keptBytes.size() - 16)); }},
        {"empty", [&] { writeFile(index, {}); }},
        {"a directory in its place",
         [&] {
             QFile::remove(index);
             QDir().mkdir(index);
         }},
        {"another file of the same keys",
         [&] {
             const QString otherBook = path("other.enc");
             writeFile(otherBook, fileOf(text + "more text"));
             BookFileDevice::openFileBlocking(otherBook, keys, 64, index); // keeps its own index there
         }},
        {"the same file under other keys (a book stored before under this name)",
         [&] {
             const QString otherBook = path("other.enc");
             writeFile(otherBook, encrypted(test::pkcs7(text), otherKeys));
             BookFileDevice::openFileBlocking(otherBook, otherKeys, 64, index);
         }},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        r.make();
        std::unique_ptr<BookFileDevice> device = open();
        EXPECT_FALSE(device->indexWasKept());
        expectSameEntries(device->index(), first->index());
        EXPECT_TRUE(device->readAll() == content);
        QDir(index).removeRecursively();
        if (std::string_view(r.name) != "a directory in its place") {
            EXPECT_TRUE(open()->indexWasKept()) << "made again and kept";
        }
    }

    // An index made with another step is not taken either (its size is bounded by the step).
    keepBookFileIndex(book, keys, index);
    EXPECT_TRUE(BookFileDevice::openFileBlocking(book, keys, kStep, index)->indexWasKept());
    EXPECT_FALSE(open()->indexWasKept());

    // A damaged book fails as it does without a kept index, and a place where the index cannot be kept only
    // costs the next opening another pass.
    open(); // keeps an index of this test's step again
    ASSERT_TRUE(open()->indexWasKept());
    QByteArray damaged = fileOf(text);
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x40);
    writeFile(book, damaged);
    EXPECT_THROW(open(), FormatException);
    writeFile(book, fileOf(text));
    const QString nowhere = path("missing/book.idx");
    EXPECT_FALSE(BookFileDevice::openFileBlocking(book, keys, 64, nowhere)->indexWasKept());
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_TRUE(BookFileDevice::openFileBlocking(book, keys, 64, nowhere)->readAll() == content);
}

TEST_F(BookFileDeviceTest, OpensOffThisThreadAndBelongsToIt)
{
    const QString file = path("book.enc");
    const QByteArray book = bookWithHighBytes(300'000, 3, 9);
    writeFile(file, fileOf(test::plaintextOf(book)));
    std::unique_ptr<BookFileDevice> device = test::await(BookFileDevice::openFile(file, keys));
    EXPECT_EQ(device->thread(), QThread::currentThread());
    EXPECT_TRUE(device->readAll() == book);

    // The book stays readable as it was when its file is replaced or removed while it is open.
    device->seek(0);
    writeFile(path("other.enc"), fileOf("%PDF other"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(path("other.enc"), file));
    EXPECT_TRUE(device->readAll() == book);

    device->close();
    EXPECT_FALSE(device->isOpen());
    EXPECT_THROW(test::await(BookFileDevice::openFile(path("missing.enc"), keys)), FileSystemException);
}

} // namespace
