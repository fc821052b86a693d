#include "core/errors.h"
#include "core/store/store_layout.h"

#include <gtest/gtest.h>

using namespace lorevane;
using namespace lorevane::store;

namespace {

const QString D = QStringLiteral("/home/reader/Documents");

TEST(StoreLayout, KeysTakeTheCodeAsItIs)
{
    EXPECT_EQ(authTokenKey(), QStringLiteral("auth_token"));
    EXPECT_EQ(downloadedBooksKey(), QStringLiteral("downloaded_books_data"));
    const QString odd = QStringLiteral("a/b") + QChar(u'\0') + QStringLiteral("Ä");
    for (const QString& code : {QStringLiteral("BK-001"), QString(), odd}) {
        EXPECT_EQ(encryptKeyKey(code), QStringLiteral("encrypt_key_") + code);
        EXPECT_EQ(encryptIvKey(code), QStringLiteral("encrypt_iv_") + code);
    }
}

TEST(StoreLayout, PathsJoinThePiecesWithNothingBetween)
{
    EXPECT_EQ(bookFilePath(D, "BK-001"), D + "/BK-001.enc");
    EXPECT_EQ(bookIndexPath(D, "BK-001"), D + "/BK-001.idx");
    EXPECT_EQ(coversDirectoryPath(D), D + "/covers");
    EXPECT_EQ(coverFilePath(D, "BK-001"), D + "/covers/BK-001.jpg");
    EXPECT_EQ(legacyDecryptedCopyPath(D, "BK-001"), D + "/BK-001.pdf");
    // No escaping and no change of case; the empty code is allowed.
    EXPECT_EQ(bookFilePath(D, "Bk 1..%20"), D + "/Bk 1..%20.enc");
    EXPECT_EQ(bookFilePath(D, ""), D + "/.enc");
    EXPECT_EQ(coverFilePath(D, ""), D + "/covers/.jpg");
}

TEST(StoreLayout, PathsRefuseSlashAndNul)
{
    const QString nul = QStringLiteral("BK") + QChar(u'\0') + QStringLiteral("1");
    for (const QString& code : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("/"), nul}) {
        for (auto build : {&bookFilePath, &bookIndexPath, &coverFilePath, &legacyDecryptedCopyPath}) {
            try {
                build(D, code);
                ADD_FAILURE() << "accepted " << code.toStdString();
            } catch (const Exception& e) {
                EXPECT_TRUE(e.description().startsWith("Exception: Invalid content code for a file name: "));
                // The message must stay printable: no raw NUL reaches a log line.
                EXPECT_FALSE(e.description().contains(QChar(u'\0')));
            }
        }
    }
    EXPECT_NO_THROW(requireFileNameSafe(QStringLiteral("back\\slash")));
}

TEST(StoreLayout, BorrowListCodesMustBePlainFileNamesEverywhere)
{
    for (const char* code : {"BK-001", "EB0001", "a.b_c-d", "Buku Pelajaran 7", "Ilmu~Alam", "Sejarah (2)"})
        EXPECT_NO_THROW(requirePortableFileName(QString::fromUtf8(code))) << code;
    const QString tooLong(201, u'a');
    for (const QString& code : {QString(),
                                QStringLiteral("."),
                                QStringLiteral(".."),
                                QStringLiteral("..\\..\\evil"),
                                QStringLiteral("C:evil"),
                                QStringLiteral("a\\b"),
                                QStringLiteral("a/b"),
                                QStringLiteral("a*b"),
                                QStringLiteral("a?b"),
                                QStringLiteral("a\"b"),
                                QStringLiteral("a<b"),
                                QStringLiteral("a>b"),
                                QStringLiteral("a|b"),
                                QStringLiteral("line\nbreak"),
                                QStringLiteral("tab\t"),
                                QStringLiteral("bell\x07"),
                                QStringLiteral("trailing."),
                                QStringLiteral("trailing "),
                                QStringLiteral("CON"),
                                QStringLiteral("nul.txt"),
                                QStringLiteral("com1"),
                                QStringLiteral("LPT9"),
                                tooLong}) {
        try {
            requirePortableFileName(code);
            ADD_FAILURE() << "accepted " << code.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.description().startsWith("Exception: Invalid content code for a file name: "));
            // Control characters are shown escaped, never written raw into a log line.
            for (const QChar c : e.description())
                EXPECT_GE(c.unicode(), 0x20) << code.toStdString();
        }
    }
}

} // namespace
