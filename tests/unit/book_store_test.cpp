// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The book store on its own, without a library to reach: what it refuses, and what it leaves as it was.
#include "support/cipher_test_support.h"
#include "support/memory_secure_store.h"
#include "support/task_helpers.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/services/book_store.h"
#include "core/services/library_api.h"
#include "core/store/atomic_file.h"
#include "core/store/store_layout.h"
#include "platform/fixed_app_directories.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace lorevane;
using lorevane::test::await;
using lorevane::test::entriesOf;
using lorevane::test::expectFailure;

namespace {

const QString code = QStringLiteral("EB0001");
const QByteArray oldBook = "a book stored before its keys went";

class BookStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(docs.isValid());
        store::writeFileAtomically(bookPath, oldBook);
    }

    QByteArray bookBytes()
    {
        QFile file(bookPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir docs;
    const QString bookPath = store::bookFilePath(docs.path(), code);
    FixedAppDirectories dirs{docs.path()};
    test::MemorySecureStore secure;
    BookStore books{secure, dirs};
};

// The reader's identity is put on the client before the old file goes or a key is written: a sign-in token that
// does not decode ends the download with the store as it was. Nothing listens at the library's address, so a
// request would fail with another error.
TEST_F(BookStoreTest, ADownloadWhoseIdentityDoesNotDecodeTouchesNothing)
{
    secure.values.insert(store::authTokenKey(), QStringLiteral("not-a-token"));
    LibraryApi api(Config(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("http://localhost:9/reader/"),
                          QStringLiteral("localhost")),
                   secure);

    expectFailure<FormatException>(books.downloadAndEncryptPdf(api, QStringLiteral("read-token"), code));
    EXPECT_EQ(secure.values.keys(), QStringList{store::authTokenKey()});
    EXPECT_EQ(entriesOf(docs.path()), QStringList{QFileInfo(bookPath).fileName()});
    EXPECT_EQ(bookBytes(), oldBook);
}

// A file whose key pair is gone is no stored book, and every way of reading it names the missing keys.
TEST_F(BookStoreTest, ABookFileWithoutItsKeysIsNotDownloadedAndDoesNotOpen)
{
    EXPECT_FALSE(await(books.isBookDownloaded(code)));
    secure.values.insert(store::encryptKeyKey(code), QStringLiteral("AAAA"));
    EXPECT_FALSE(await(books.isBookDownloaded(code))) << "a key without its IV";

    const std::vector<std::pair<const char*, std::function<QCoro::Task<>()>>> readers = {
        {"decryptPdf", [&]() -> QCoro::Task<> { co_await books.decryptPdf(code); }},
        {"openPdf", [&]() -> QCoro::Task<> { co_await books.openPdf(code); }},
        {"keepIndexIfMissing", [&]() -> QCoro::Task<> { co_await books.keepIndexIfMissing(code); }},
    };
    for (const auto& [name, read] : readers) {
        EXPECT_EQ(expectFailure<Exception>(read()).message(),
                  QStringLiteral("Encryption keys not found for file: EB0001"))
            << name;
    }
    EXPECT_EQ(entriesOf(docs.path()), QStringList{QFileInfo(bookPath).fileName()}) << "no index was made";
    EXPECT_EQ(bookBytes(), oldBook);
}

} // namespace
