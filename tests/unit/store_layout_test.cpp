// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/errors.h"
#include "core/store/store_layout.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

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

TEST(StoreLayout, EveryStorableCodeHasAPortableStemThatLeadsBackToIt)
{
    struct Case {
        QString code;
        QString stem;
    };
    const QString longest(200, u'a');
    const std::vector<Case> cases = {
        // Plain file names everywhere keep the names they always had, "%" included.
        {"BK-001", "BK-001"},
        {"a.b_c-d", "a.b_c-d"},
        {"Buku Pelajaran 7", "Buku Pelajaran 7"},
        {"Sejarah (2)", "Sejarah (2)"},
        {"Bk 1..%20", "Bk 1..%20"},
        {"50%", "50%"},
        {"Ilmu~Alam ÄÖ", "Ilmu~Alam ÄÖ"},
        {"CONSOLE", "CONSOLE"},
        {longest, longest},
        // The rest: Windows' forbidden characters and "%" escaped, a final "." no plain code ends with.
        {"C:evil", "C%3Aevil."},
        {"a*b?c", "a%2Ab%3Fc."},
        {"\"q\" <a> |b|", "%22q%22 %3Ca%3E %7Cb%7C."},
        {"50%:", "50%25%3A."},
        {"trailing.", "trailing%2E."},
        {"trailing ", "trailing%20."},
        {"a..", "a.%2E."},
        {"CON", "%43ON."},
        {"nul.txt", "%6Eul.txt."},
        {"com1", "%63om1."},
        {" LPT9", "%20LPT9."},
        {"ÄÖ:", "ÄÖ%3A."},
        {"x.", "x%2E."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_NO_THROW(requireStorableCode(c.code));
        EXPECT_EQ(fileStem(c.code), c.stem);
        EXPECT_EQ(contentCodeOfFileStem(c.stem), c.code);
        EXPECT_EQ(bookFilePath(D, c.code), D + "/" + c.stem + ".enc");
        EXPECT_EQ(bookIndexPath(D, c.code), D + "/" + c.stem + ".idx");
        EXPECT_EQ(coverFilePath(D, c.code), D + "/covers/" + c.stem + ".jpg");
        EXPECT_EQ(legacyDecryptedCopyPath(D, c.code), D + "/" + c.stem + ".pdf");
        // Only an escaped stem had another name before: the bare code.
        const auto former = formerFilePaths(D, c.code);
        if (c.stem == c.code) {
            EXPECT_TRUE(former.isEmpty());
        } else {
            ASSERT_EQ(former.size(), 4);
            EXPECT_EQ(former[0], qMakePair(D + "/" + c.code + ".enc", D + "/" + c.stem + ".enc"));
            EXPECT_EQ(former[2],
                      qMakePair(D + "/covers/" + c.code + ".jpg", D + "/covers/" + c.stem + ".jpg"));
        }
    }
    // A name that is not the one escaped form of a code is a code of its own: a book of an earlier version or a
    // stray file, which the sweep then removes by that name.
    for (const char* stem : {"x.", "a%3ab.", "%41.", "a%3A", "%zz:.", "..", ".", "%E4.", "a%2F."})
        EXPECT_EQ(contentCodeOfFileStem(QString::fromUtf8(stem)), QString::fromUtf8(stem)) << stem;
}

// A code may literally be another code's escaped stem. Its bare name then holds the other book's files, which
// are not an earlier version's files of its own: moving them to its escaped name, or deleting them when it is
// returned, would take that book away.
TEST(StoreLayout, ACodeThatIsAnotherCodesEscapedStemHasNoFormerFiles)
{
    struct Case {
        QString owner;
        QString claimant; // the owner's escaped stem, lent as a code of its own
        QString claimantStem;
    };
    const std::vector<Case> cases = {
        {"EB:0009 \"Alam\"?", "EB%3A0009 %22Alam%22%3F.", "EB%253A0009 %2522Alam%2522%253F%2E."},
        {"trailing.", "trailing%2E.", "trailing%252E%2E."},
        {"CON", "%43ON.", "%2543ON%2E."},
        {"ÄÖ:", "ÄÖ%3A.", "ÄÖ%253A%2E."},
        // One step further: the claimant is an owner too.
        {"EB%3A0009 %22Alam%22%3F.", "EB%253A0009 %2522Alam%2522%253F%2E.",
         "EB%25253A0009 %252522Alam%252522%25253F%252E%2E."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.claimant.toStdString());
        ASSERT_EQ(fileStem(c.owner), c.claimant);
        EXPECT_NO_THROW(requireStorableCode(c.claimant));
        EXPECT_EQ(fileStem(c.claimant), c.claimantStem);
        EXPECT_EQ(contentCodeOfFileStem(c.claimant), c.owner);
        EXPECT_TRUE(formerFilePaths(D, c.claimant).isEmpty());
        // Neither code's former names are the other's current ones.
        for (const auto& [code, other] : {qMakePair(c.owner, c.claimant), qMakePair(c.claimant, c.owner)}) {
            for (const auto& [former, current] : formerFilePaths(D, code)) {
                for (auto path : {&bookFilePath, &bookIndexPath, &coverFilePath, &legacyDecryptedCopyPath})
                    EXPECT_NE(former.toStdString(), path(D, other).toStdString());
            }
        }
    }
}

TEST(StoreLayout, BorrowListCodesThatNoFileNameCanHoldAreRefused)
{
    const QString tooLong(201, u'a');
    const QString escapedTooLong = QString(67, u':'); // 67 * 3 + 1 bytes escaped
    for (const QString& code :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("..\\..\\evil"),
          QStringLiteral("a\\b"), QStringLiteral("a/b"), QStringLiteral("line\nbreak"),
          QStringLiteral("tab\t"), QStringLiteral("bell\x07"), QStringLiteral("del\x7f"), tooLong,
          escapedTooLong}) {
        try {
            requireStorableCode(code);
            ADD_FAILURE() << "accepted " << code.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.description().startsWith("Exception: Invalid content code for a file name: "));
            // Control characters are shown escaped, never written raw into a log line.
            for (const QChar c : e.description())
                EXPECT_GE(c.unicode(), 0x20) << code.toStdString();
        }
    }
    // Books an earlier version stored under such codes keep their bare names, so they can still be removed.
    EXPECT_EQ(fileStem(QStringLiteral("a\\b")), QStringLiteral("a\\b"));
    EXPECT_EQ(bookFilePath(D, tooLong), D + "/" + tooLong + ".enc");
    EXPECT_EQ(fileStem(escapedTooLong), escapedTooLong);
    EXPECT_TRUE(formerFilePaths(D, escapedTooLong).isEmpty());
}

TEST(StoreLayout, ADeclaredLengthBeyondAnyBookIsRefusedBeforeItsBoundIsComputed)
{
    EXPECT_EQ(storedSizeBound(0), 16);
    EXPECT_EQ(storedSizeBound(-5), 16);
    EXPECT_EQ(storedSizeBound(qint64(4) << 30), (qint64(8) << 30) + 16);
    const qint64 largest = (std::numeric_limits<qint64>::max() - 16) / 2;
    EXPECT_EQ(storedSizeBound(largest), 2 * largest + 16);
    for (const qint64 absurd : {largest + 1, qint64(1) << 62, std::numeric_limits<qint64>::max()}) {
        try {
            storedSizeBound(absurd);
            ADD_FAILURE() << "computed a bound for " << absurd;
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("The declared length of %1 bytes is beyond any book").arg(absurd));
        }
    }
}

} // namespace
