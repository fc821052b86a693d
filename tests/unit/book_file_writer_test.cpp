// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Crash safety and cleanup of the book file writer and the atomic replace it is built on, and the hand-over
// of a network reply's body.
#include "support/cipher_test_support.h"
#include "support/http_test_server.h"
#include "support/task_helpers.h"

#include "core/errors.h"
#include "core/http/api_client.h"
#include "core/http/http_errors.h"
#include "core/store/atomic_file.h"
#include "core/store/book_file_reader.h"
#include "core/store/book_file_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace lorevane;
using namespace lorevane::store;
using lorevane::test::await;
using lorevane::test::HttpTestServer;
using lorevane::test::entriesOf;
using lorevane::test::waitUntil;

namespace {

const QByteArray oldBook = "the book as it was before";

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class BookFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(oldBook);
    }

    // The directory holds the target with its old content and nothing else.
    void expectUntouched()
    {
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("BK-1.enc")});
        EXPECT_EQ(readFile(target), oldBook);
    }

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("BK-1.enc"));
    const BookKeys keys = BookKeys::generate();
    const QByteArray book = test::randomBytes(3 * 1024 * 1024 + 11, 42);
};

void writeInPieces(BookFileWriter& writer, const QByteArray& bytes, qsizetype piece = qsizetype(64) * 1024)
{
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        await(writer.write(bytes.mid(at, piece)));
}

TEST_F(BookFileWriterTest, FinishReplacesTheTargetWholeAndLeavesNothingElse)
{
    BookFileWriter writer(target, keys);
    writeInPieces(writer, book);
    // Before finish() the book goes to one temporary file beside the target; the target is the old one.
    EXPECT_TRUE(waitUntil([&] { return entriesOf(dir.path()).size() == 2; }));
    EXPECT_EQ(readFile(target), oldBook);

    await(writer.finish());
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("BK-1.enc")});
    EXPECT_EQ(writer.bytesWritten(), book.size());
    EXPECT_TRUE(decryptBookFileToMemory(target, keys) == book);
    EXPECT_EQ(QFile(target).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    EXPECT_THROW(await(writer.write("more")), Exception);
    EXPECT_THROW(await(writer.finish()), Exception);
    await(writer.abort()); // after finish: nothing to undo
    EXPECT_TRUE(decryptBookFileToMemory(target, keys) == book);
}

TEST_F(BookFileWriterTest, AbortedOrDroppedWritersLeaveTheOldFile)
{
    {
        BookFileWriter writer(target, keys);
        writeInPieces(writer, book);
        await(writer.abort());
        expectUntouched();
        EXPECT_THROW(await(writer.write("more")), Exception);
        EXPECT_THROW(await(writer.finish()), Exception);
    }
    {
        BookFileWriter writer(target, keys);
        await(writer.abort()); // before anything was written
    }
    expectUntouched();
    {
        // Dropped while the worker may still be busy: the temporary file goes once the worker is done.
        BookFileWriter writer(target, keys);
        writeInPieces(writer, book);
    }
    EXPECT_TRUE(waitUntil([&] { return entriesOf(dir.path()).size() == 1; }));
    expectUntouched();
}

// Makes every write past `bytes` fail with EFBIG for this process while alive.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int);
};

TEST_F(BookFileWriterTest, AFailedWriteLeavesTheOldFileAndReportsTheError)
{
    BookFileWriter writer(target, keys);
    bool failed = false;
    {
        FileSizeLimit limit(rlim_t(256) * 1024);
        try {
            writeInPieces(writer, book);
            await(writer.finish());
        } catch (const FileSystemException& e) {
            failed = true;
            EXPECT_TRUE(e.description().contains(QStringLiteral("Cannot write file")))
                << e.description().toStdString();
        }
    }
    EXPECT_TRUE(failed);
    expectUntouched();
    // The failure sticks: nothing more is accepted.
    EXPECT_THROW(await(writer.write("more")), FileSystemException);
    EXPECT_THROW(await(writer.finish()), FileSystemException);
    await(writer.abort());
    expectUntouched();
}

TEST_F(BookFileWriterTest, AMissingDirectoryFailsWithoutCreatingAnything)
{
    const QString elsewhere = dir.filePath(QStringLiteral("gone/BK-2.enc"));
    BookFileWriter writer(elsewhere, keys);
    EXPECT_THROW(
        {
            await(writer.write("%PDF"));
            await(writer.finish());
        },
        FileSystemException);
    expectUntouched();
}

TEST_F(BookFileWriterTest, AtomicWritesReplaceOrLeaveTheTarget)
{
    writeFileAtomically(target, "new content");
    EXPECT_EQ(readFile(target), QByteArray("new content"));
    await(writeFileAtomicallyInBackground(target, oldBook));
    expectUntouched();

    // A target that cannot be replaced (a directory that is not empty): the temporary file is gone again.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("blocked/inside")));
    EXPECT_THROW(writeFileAtomically(blocked, "x"), FileSystemException);
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{QStringLiteral("BK-1.enc"), QStringLiteral("blocked")}));

    // Errors from the worker thread arrive as themselves.
    EXPECT_THROW(await(writeFileAtomicallyInBackground(dir.filePath(QStringLiteral("gone/list.json")), "[]")),
                 FileSystemException);
}

// Serves one GET of body, in pieces; when cutAt is set, closes the connection after that many body bytes.
class PieceServer {
public:
    PieceServer(QByteArray body, qsizetype cutAt = -1)
        : m_server([body, cutAt](httplib::Server& server, HttpTestServer&) {
            server.Get("/content", [body, cutAt](const httplib::Request&, httplib::Response& answer) {
                const size_t end = cutAt < 0 ? size_t(body.size()) : size_t(cutAt);
                answer.set_content_provider(size_t(body.size()), "application/pdf",
                                            [body, end](size_t offset, size_t, httplib::DataSink& sink) {
                                                if (offset >= end)
                                                    return false; // closes the connection mid-body
                                                const size_t piece = std::min<size_t>(100'000, end - offset);
                                                sink.write(body.constData() + offset, piece);
                                                return true;
                                            });
            });
        })
    {
    }
    QUrl url() const { return QUrl(m_server.url(QStringLiteral("/content"))); }

private:
    HttpTestServer m_server;
};

// The API client's streamed body, the way a run stores a book.
http::ChunkSink into(BookFileWriter& writer)
{
    return [&writer](QByteArray piece) { return writer.write(std::move(piece)); };
}

TEST_F(BookFileWriterTest, AReplysBodyStreamsIntoTheFile)
{
    PieceServer server(book);
    http::ApiClient client;
    BookFileWriter writer(target, keys);
    EXPECT_EQ(await(client.getStreamed(server.url().toString(), into(writer))).bodySize, book.size());
    await(writer.finish());
    EXPECT_TRUE(decryptBookFileToMemory(target, keys) == book);
}

TEST_F(BookFileWriterTest, ABrokenDownloadIsNotCommitted)
{
    PieceServer server(book, qsizetype(1024) * 1024);
    http::ApiClient client;
    {
        BookFileWriter writer(target, keys);
        test::expectFailure<http::RequestException>(
            client.getStreamed(server.url().toString(), into(writer)));
        // The caller sees the error and drops the writer without finishing it.
    }
    EXPECT_TRUE(waitUntil([&] { return entriesOf(dir.path()).size() == 1; }));
    expectUntouched();
}

// The start-of-run sweep recognises exactly the names this writer gives its temporary files.
TEST(AtomicFileNames, TheSweepTakesTheWritersTemporaryFilesAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AtomicFile open(dir.filePath(QStringLiteral(".enc"))); // the empty content code's book file
    open.open();
    const QString leftover = QFileInfo(open.temporaryPath()).fileName();
    EXPECT_TRUE(isTemporaryFileName(leftover)) << leftover.toStdString();
    for (const char* name : {"EB0001.enc", "EB0001.enc.part", "EB0001.enc.0123456789AB.part", "notes.part",
                             "EB0001.enc.0123456789ab.part.pdf", "EB0001.enc.0123456789a.part"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_FALSE(isTemporaryFileName(QString::fromLatin1(name))) << name;
    }
    // As after a kill: the descriptor is gone, the file stays.
    const QString kept = open.temporaryPath();
    QFile::copy(kept, kept + QStringLiteral(".copy"));
    open.discard();
    ASSERT_TRUE(QFile::rename(kept + QStringLiteral(".copy"), kept));
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path()), QStringList{leftover});
    EXPECT_EQ(test::entriesOf(dir.path()).size(), 6);
}

TEST(AtomicFileNames, DurableRemovalAndSyncAcceptAMissingFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_NO_THROW(removeFileDurably(dir.filePath(QStringLiteral("absent"))));
    EXPECT_NO_THROW(syncFileAndDirectory(dir.filePath(QStringLiteral("absent"))));
    writeFileAtomically(dir.filePath(QStringLiteral("present")), "x");
    removeFileDurably(dir.filePath(QStringLiteral("present")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("present"))));
}

} // namespace
