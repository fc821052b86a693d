// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The encrypted book file format, checked against Qt's UTF-8 encoder and the openssl command, and its damage
// handling. Files are written through BookFileWriter, the way the client writes them.
#include "support/cipher_test_support.h"
#include "support/task_helpers.h"

#include "core/errors.h"
#include "core/store/book_cipher.h"
#include "core/store/book_file_reader.h"
#include "core/store/book_file_writer.h"
#include "core/store/book_keys.h"
#include "core/store/byte_text_codec.h"
#include "core/store/own_text_kernels.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lorevane;
using namespace lorevane::store;
using lorevane::test::await;

namespace {

// Fixed, so cases built on these keys give the same bytes on every run. The object is built during
// static initialisation, before any test starts.
const BookKeys fixedKeys =
    BookKeys::fromBase64(QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="),
                         QStringLiteral("8PHy8/T19vf4+fr7/P3+/w=="));

// QByteArray::fromHex skips characters that are not hex digits, so a typo in a literal gives
// shorter data instead of an error.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. If the open fails,
    // the failure is recorded and the caller goes on with an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A failing ASSERT here returns from this helper only, so the calling test carries on. The QFile
// destructor flushes and closes the file before the caller reads it back.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Writes book through the store's writer, handing it over in pieces of pieceSize bytes.
void writeBook(const QString& path, const QByteArray& book, const BookKeys& keys, qsizetype pieceSize = 4096)
{
    BookFileWriter writer(path, keys);
    // An empty book never enters the loop, so finish() alone has to produce its file. mid()
    // shortens the last piece by itself.
    for (qsizetype at = 0; at < book.size(); at += pieceSize)
        await(writer.write(book.mid(at, pieceSize)));
    await(writer.finish());
}

// Decrypts through BookDecryptor directly, handing the file over in pieces of pieceSize bytes.
QByteArray decryptInPieces(const QByteArray& file, const BookKeys& keys, qsizetype pieceSize)
{
    // One decryptor serves the whole file, since a cut may fall inside a cipher block or a
    // two-byte character and the unfinished part must carry over to the next update().
    BookDecryptor decryptor(keys);
    QByteArray out;
    for (qsizetype at = 0; at < file.size(); at += pieceSize)
        decryptor.update(QByteArrayView(file.constData() + at, qMin(pieceSize, file.size() - at)), out);
    // The end of the data is known only here, so the padding can be judged and removed only now.
    // Leaving this call out would lose the end of the book.
    decryptor.finish(out);
    return out;
}

// Decodes in with one decoder, starting a new call at each offset in cuts. The offsets must ascend
// and lie within in. An empty list gives a single decode() call over everything.
QByteArray decodeInPieces(const QByteArray& in, const std::vector<qsizetype>& cuts)
{
    Utf8LowByteDecoder decoder;
    // The array is uninitialised and sized for the worst case plus four bytes per cut. The resize
    // to written at the end is what removes the unset tail.
    QByteArray out(Utf8LowByteDecoder::maxOutput(in.size()) + cuts.size() * 4, Qt::Uninitialized);
    qsizetype written = 0, at = 0;
    for (qsizetype cut : cuts) {
        written += decoder.decode(in.constData() + at, cut - at, out.data() + written);
        at = cut;
    }
    written += decoder.decode(in.constData() + at, in.size() - at, out.data() + written);
    // A sequence cut off by the end of input can be replaced only here, because decode() cannot
    // know that no more bytes follow: 25504446c3 gets its final fd this way.
    written += decoder.finish(out.data() + written);
    out.resize(written);
    return out;
}

class BookCipherTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one gets its own empty directory,
    // deleted with its contents afterwards. Tests can therefore reuse file names such as book.enc.
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// --- The text step ---

TEST(ByteTextCodec, ExpansionMatchesQtsUtf8AndDecodesBack)
{
    // Every byte value once, so both lengths of encoding occur: 00 to 7F stay one byte, 80 to FF
    // become two.
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    for (const QByteArray& book :
         {all, test::randomBytes(100'003, 7), QByteArray("%PDF-1.7 plain ascii text run")}) {
        // Two bytes of output per input byte is the upper limit, reached when every byte is 80 or
        // above, as ff becomes c3bf. The returned length then trims the array.
        QByteArray p(2 * book.size(), Qt::Uninitialized);
        p.resize(expandBytesToUtf8(book.constData(), book.size(), p.data()));
        EXPECT_EQ(p, test::plaintextOf(book));
        EXPECT_EQ(decodeInPieces(p, {}), book);
    }
}

// One malformed sequence with its decoding. U+FFFD has the low byte fd, so each replacement shows
// as fd. In e18041 the bytes e180 are a valid beginning and give one fd, then 41 survives. In
// e080af the 80 may not follow e0, so each of the three bytes gives its own fd. A code point above
// U+FFFF yields two bytes, one per surrogate: f09f9880 is D83D DE00, hence 3d00.
struct DecodeCase {
    const char* name;
    const char* in;  // hex
    const char* out; // hex: the low byte of each UTF-16 code unit
};

// Expected values are the maximal-subpart replacements (Unicode chapter 3, "U+FFFD Substitution of Maximal
// Subparts"), as Python's decode(errors="replace") gives them.
const DecodeCase decodeCases[] = {
    {"lone continuation", "80", "fd"},
    {"two continuations", "4180bf42", "41fdfd42"},
    {"truncated 2-byte at end", "25504446c3", "25504446fd"},
    {"truncated 3-byte then ASCII", "e18041", "fd41"},
    {"truncated 4-byte at end", "f18080", "fd"},
    {"overlong 2-byte", "c0af", "fdfd"},
    {"overlong 3-byte", "e080af", "fdfdfd"},
    {"overlong 4-byte", "f08080af", "fdfdfdfd"},
    {"surrogate encoded in UTF-8", "eda080", "fdfdfd"},
    {"above U+10FFFF", "f4908080", "fdfdfdfd"},
    {"F5 and FF", "f580ff", "fdfdfd"},
    {"Unicode's example", "61f18080e180c262806380bf64", "61fdfdfd62fd63fdfd64"},
    {"valid 3-byte", "e282ac", "ac"},
    {"valid 4-byte: two surrogates", "f09f9880", "3d00"},
    {"highest code point", "f48fbfbf", "ffff"},
    {"lead byte breaking a sequence", "c2c3a9", "fde9"},
};

TEST(ByteTextCodec, DecodesMalformedInputByMaximalSubparts)
{
    for (const auto& c : decodeCases) {
        const QByteArray in = hex(c.in);
        EXPECT_EQ(decodeInPieces(in, {}).toHex(), QByteArray(c.out)) << c.name;
        // Any split between pieces gives the same result as the whole.
        for (qsizetype cut = 1; cut < in.size(); ++cut)
            EXPECT_EQ(decodeInPieces(in, {cut}).toHex(), QByteArray(c.out)) << c.name << " cut at " << cut;
        // Cutting after every byte makes the decoder carry a sequence over several calls in a row.
        // For f48fbfbf it must remember three bytes before the fourth completes the character,
        // which a single cut does not test.
        std::vector<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < in.size(); ++cut)
            everyByte.push_back(cut);
        EXPECT_EQ(decodeInPieces(in, everyByte).toHex(), QByteArray(c.out)) << c.name << " byte by byte";
    }
}

std::vector<qsizetype> randomCuts(qsizetype size, QRandomGenerator& gen)
{
    std::vector<qsizetype> cuts;
    // The upper bounds are exclusive: the first cut lies at 1 to 8 and later ones follow 1 to 699
    // bytes apart. The offsets strictly ascend and stay below size, as decodeInPieces needs. A
    // size of 0 or 1 gives no cuts.
    for (qsizetype at = gen.bounded(1, 9); at < size; at += gen.bounded(1, 700))
        cuts.push_back(at);
    return cuts;
}

TEST(ByteTextCodec, DamageAmongLongRunsOfGoodTextIsReplacedInPlace)
{
    // Good text (what the book format makes) of random lengths, so that the damage falls anywhere in an
    // eight-byte word or a block, and the damaged cases above between the runs. Good text never starts with a
    // continuation byte and ends complete, so each case decodes as it does alone: the expected output is
    // known without running a decoder.
    QRandomGenerator gen(21);
    // Both arrays grow in step, so at any point expected is the decoding of in so far.
    QByteArray in, expected;
    for (int round = 0; round < 400; ++round) {
        // The length may be 0, which puts two damaged cases directly next to each other.
        const QByteArray book = test::randomBytes(gen.bounded(0, 600), gen.generate());
        in += test::plaintextOf(book);
        expected += book;
        const auto& c = decodeCases[gen.bounded(int(std::size(decodeCases)))];
        in += hex(c.in);
        expected += hex(c.out);
    }
    // The comparison sits inside EXPECT_TRUE so that a failure does not print both arrays, each
    // around 120 KB.
    EXPECT_TRUE(decodeInPieces(in, {}) == expected);
    for (int round = 0; round < 20; ++round)
        ASSERT_TRUE(decodeInPieces(in, randomCuts(in.size(), gen)) == expected) << "round " << round;
}

TEST(ByteTextCodec, PiecesNeverChangeTheResultOnNoise)
{
    const QByteArray noise = test::randomBytes(20'000, 11);
    // Noise has no independently known decoding here, so the single-call result is the reference.
    // This test shows only that cuts change nothing; the correctness of replacements rests on the
    // cases above.
    const QByteArray whole = decodeInPieces(noise, {});
    QRandomGenerator gen(13);
    for (int round = 0; round < 50; ++round)
        ASSERT_EQ(decodeInPieces(noise, randomCuts(noise.size(), gen)), whole) << "round " << round;
}

TEST(ByteTextCodec, BothFastPathsAgreeAndStayInsideTheirBuffer)
{
    // The decoder takes the SSSE3 path where the CPU has it; the portable one serves everywhere else and is
    // held against it here, block by block, on good text and on text with one byte changed.
    const detail::OwnTextKernel ssse3 = detail::ssse3OwnTextKernel();
    if (!ssse3)
        GTEST_SKIP() << "this CPU has no SSSE3";
    const QByteArray book = test::randomBytes(4096, 32);
    const QByteArray p = test::plaintextOf(book);
    QRandomGenerator gen(31);
    int decoded = 0;
    for (int round = 0; round < 5000; ++round) {
        // A block may begin or end in the middle of a two-byte character, so the kernels also meet
        // text that is incomplete at its edges.
        const qsizetype from = gen.bounded(p.size());
        const qsizetype size = gen.bounded(qMin<qsizetype>(300, p.size() - from) + 1);
        QByteArray block = p.mid(from, size);
        // One round in three overwrites a byte. The new value can equal the old one or still form
        // good text, so a refusal is not assumed. The size check keeps bounded() from being called
        // with 0.
        if (round % 3 == 0 && size > 0)
            block[gen.bounded(size)] = char(gen.bounded(256));
        // Good text never grows when decoded, so size bytes are enough. The 16 bytes of Z behind
        // them reveal a vector store that runs past the end.
        QByteArray a(size + 16, 'Z'), b(size + 16, 'Z');
        char* endA = detail::decodeOwnTextPortable(block.constData(), size, a.data());
        char* endB = ssse3(block.constData(), size, b.data());
        // A null result means the kernel refused the block. Both must refuse the same blocks, or
        // the decoded book would depend on the CPU.
        ASSERT_EQ(endA == nullptr, endB == nullptr) << "round " << round;
        // Checked for refused blocks too, since a kernel may have stored something before it gave
        // up. Bytes between the returned end and size are not compared.
        ASSERT_EQ(a.mid(size), QByteArray(16, 'Z')) << "round " << round;
        ASSERT_EQ(b.mid(size), QByteArray(16, 'Z')) << "round " << round;
        if (endA) {
            ASSERT_EQ(a.left(endA - a.data()), b.left(endB - b.data())) << "round " << round;
            ++decoded;
        }
    }
    EXPECT_GT(decoded, 1000); // most blocks are good text: the comparison is not an empty one
}

TEST(ByteTextCodec, BothExpansionsAgreeAndStayInsideTheirBuffer)
{
    const detail::ExpandKernel ssse3 = detail::ssse3ExpandKernel();
    if (!ssse3)
        GTEST_SKIP() << "this CPU has no SSSE3";
    QRandomGenerator gen(41);
    for (int round = 0; round < 2000; ++round) {
        // Random bytes, text with a few high bytes, and pure text, so that every kind of word comes up.
        const qsizetype size = gen.bounded(0, 200);
        QByteArray in = test::randomBytes(size, gen.generate());
        // Remainder 0 leaves the bytes random. With 1, seven in eight bytes lose their high bit
        // and the rest stay random, so about one in sixteen is high; with 2 it is about one in two
        // thousand.
        if (round % 3 > 0) {
            for (auto& c : in)
                if (gen.bounded(round % 3 == 1 ? 8 : 1000) > 0)
                    c = char(c & 0x7F);
        }
        QByteArray a(2 * size + 16, 'Z'), b(2 * size + 16, 'Z');
        const qsizetype na = detail::expandPortable(in.constData(), size, a.data());
        const qsizetype nb = ssse3(in.constData(), size, b.data());
        // Each kernel is held against the reference encoding and not just against the other, so a
        // mistake common to both would still show.
        ASSERT_EQ(a.left(na), test::plaintextOf(in)) << "round " << round;
        ASSERT_EQ(b.left(nb), test::plaintextOf(in)) << "round " << round;
        // The guard starts at 2 * size, the largest possible output, and not at na. A kernel may
        // therefore store beyond its result as long as it stays within that limit.
        ASSERT_EQ(a.mid(2 * size), QByteArray(16, 'Z')) << "round " << round;
        ASSERT_EQ(b.mid(2 * size), QByteArray(16, 'Z')) << "round " << round;
    }
}

// --- Keys ---

TEST(BookKeys, GeneratedKeysAreFreshAndStoredAsStandardBase64)
{
    const BookKeys a = BookKeys::generate();
    const BookKeys b = BookKeys::generate();
    // Base64 turns each 3 bytes into 4 characters: 32 key bytes need 44 with one padding sign, 16
    // IV bytes need 24 with two.
    EXPECT_EQ(a.keyBase64().size(), 44);
    EXPECT_EQ(a.ivBase64().size(), 24);
    EXPECT_TRUE(a.keyBase64().endsWith(QLatin1Char('=')));
    EXPECT_TRUE(a.ivBase64().endsWith(QStringLiteral("==")));
    EXPECT_NE(a.key(), b.key());
    EXPECT_NE(a.iv(), b.iv());
    // The IV must not simply repeat the beginning of the key.
    EXPECT_NE(a.key().left(16), a.iv());
    const BookKeys back = BookKeys::fromBase64(a.keyBase64(), a.ivBase64());
    EXPECT_EQ(back.key(), a.key());
    EXPECT_EQ(back.iv(), a.iv());
}

TEST(BookKeys, RefusesStoredTextsThatAreNotKeys)
{
    const QString key = fixedKeys.keyBase64(), iv = fixedKeys.ivBase64();
    // Each case spoils one text and leaves the other valid, so the refusal must come from the
    // spoiled one. Qt's default Base64 decoding tolerates missing padding and skips foreign
    // characters, so these cases need a stricter check than that.
    const struct {
        const char* name;
        QString key, iv;
    } cases[] = {
        {"not Base64", QStringLiteral("not base64 at all!!!"), iv},
        {"padding missing", key.left(43), iv},
        {"a space inside", key.left(20) + ' ' + key.mid(21), iv},
        {"31-byte key", QString::fromLatin1(QByteArray(31, 'k').toBase64()), iv},
        {"33-byte key", QString::fromLatin1(QByteArray(33, 'k').toBase64()), iv},
        {"17-byte IV", key, QString::fromLatin1(QByteArray(17, 'i').toBase64())},
        {"empty IV", key, QString()},
        {"Base64url alphabet", key, QStringLiteral("8PHy8_T19vf4-fr7_P3-_w==")},
    };
    for (const auto& c : cases) {
        try {
            BookKeys::fromBase64(c.key, c.iv);
            ADD_FAILURE() << c.name << " accepted";
        } catch (const FormatException& e) {
            // Error texts can end up in logs or on screen, so not even the first eight characters
            // of the key text may appear, including when the IV is the part refused.
            EXPECT_FALSE(e.description().contains(c.key.left(8))) << "a key in an error text: " << c.name;
        }
    }
}

// --- The keystream ---

TEST(BookKeystream, StartsAnywhereAsIfItHadRunFromTheStart)
{
    const QByteArray ivs[] = {
        hex("fffffffffffffffffffffffffffffffd"), // the 128-bit counter wraps to zero after three blocks
        hex("0123456789abcdef01234567fffffffe"), // a carry out of the low 32 bits
        hex("00000000000000000000000000000000"),
    };
    for (const QByteArray& iv : ivs) {
        SCOPED_TRACE(iv.toHex().toStdString());
        const BookKeys keys = BookKeys::fromBytes(fixedKeys.key(), iv);
        // Applying the keystream to zeros leaves the keystream itself, because XOR with zero
        // changes nothing. The 256 bytes span 16 counter blocks, enough to pass the wrap and the
        // carry.
        QByteArray whole(256, '\0');
        BookKeystream(keys, 0).apply(whole.data(), whole.size());
        // The counter as the openssl command counts it.
        EXPECT_EQ(whole, test::opensslCtr("-e", QByteArray(256, '\0'), keys));
        // The offsets fall before, on and after block edges. 47 and 48 lie on either side of the
        // first IV's wrap to zero, and 200 starts at byte 8 of block 12, since 12 * 16 is 192.
        for (qint64 offset : {1, 15, 16, 17, 47, 48, 63, 200}) {
            QByteArray part(whole.size() - offset, '\0');
            BookKeystream(keys, offset).apply(part.data(), part.size());
            EXPECT_EQ(part, whole.mid(offset)) << "from " << offset;
        }
    }
}

// --- The file format ---

struct FormatCase {
    const char* name;
    QByteArray book;
    QByteArray plaintext; // P
    // The next multiple of 16 above the length of P, as padding adds 1 to 16 bytes: 5 bytes of P
    // give 16, and 16 bytes give 32.
    qint64 fileSize;
};

TEST_F(BookCipherTest, SmallBooksGiveTheExpectedPlaintextAndFileSize)
{
    const FormatCase cases[] = {
        {"empty body", {}, {}, 16},
        {"16 ASCII bytes", "0123456789abcdef", "0123456789abcdef", 32},
        {"single 0xFF", hex("ff"), hex("c3bf"), 16},
        {"%PDF then 0xE2", hex("25504446e2"), hex("25504446c3a2"), 16},
        {"15 bytes, one high: P is 16", QByteArray(14, 'a') + hex("80"), QByteArray(14, 'a') + hex("c280"),
         32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("book.enc");
        writeBook(file, c.book, fixedKeys);
        const QByteArray cipher = readFile(file);
        EXPECT_EQ(cipher.size(), c.fileSize);
        // CTR mode has no padding of its own, so openssl returns the padding bytes as data and the
        // comparison must include them.
        EXPECT_EQ(test::opensslCtr("-d", cipher, fixedKeys), test::pkcs7(c.plaintext));
        EXPECT_EQ(decryptBookFileToMemory(file, fixedKeys), c.book);
    }
}

TEST_F(BookCipherTest, AgreesWithOpensslBothWaysOnRandomBooks)
{
    const qsizetype batch = BookFileWriter::kBatchBytes;
    // Lengths next to the 16-byte block and next to the writer's batch size, where an error of one
    // byte would show, and one of several megabytes.
    const qsizetype sizes[] = {1, 15, 17, 4095, batch - 1, batch, batch + 1, 3 * 1024 * 1024 + 5};
    const qsizetype pieces[] = {1000, 4096, 65537, qsizetype(1024) * 1024};
    quint32 seed = 100;
    for (qsizetype size : sizes) {
        SCOPED_TRACE(size);
        const QByteArray book = test::randomBytes(size, ++seed);
        const QByteArray padded = test::pkcs7(test::plaintextOf(book));
        const BookKeys keys = BookKeys::generate();

        // The project writes, openssl reads.
        const QString ours = path("ours.enc");
        // seed is already incremented, so the first book uses index 101 % 4, or 1. The eight books
        // use each piece size twice, and the largest is written in pieces of 1000 bytes.
        writeBook(ours, book, keys, pieces[seed % 4]);
        const QByteArray ourCipher = readFile(ours);
        EXPECT_EQ(ourCipher.size(), padded.size());
        EXPECT_TRUE(test::opensslCtr("-d", ourCipher, keys) == padded);

        // openssl writes, the project reads, whole and in pieces that cut blocks and two-byte characters.
        const QByteArray theirCipher = test::opensslCtr("-e", padded, keys);
        const QString theirs = path("theirs.enc");
        writeFile(theirs, theirCipher);
        EXPECT_TRUE(decryptBookFileToMemory(theirs, keys) == book);
        // 17 and 4097 are each one more than a multiple of 16, so the cut moves on by one byte
        // within the cipher block from piece to piece.
        for (qsizetype piece : {qsizetype(1), qsizetype(17), qsizetype(4097)}) {
            // Single-byte pieces would mean one update() call per byte, so they are kept to the
            // smaller books.
            if (size > 100'000 && piece == 1)
                continue;
            EXPECT_TRUE(decryptInPieces(theirCipher, keys, piece) == book) << "pieces of " << piece;
        }
    }
}

TEST_F(BookCipherTest, DamagedTextDecryptsWithReplacements)
{
    // Each case once alone and once behind a prefix that pushes it across a block boundary.
    const QByteArray prefix = "%PDF-1.7 text";
    for (const auto& c : decodeCases) {
        for (const QByteArray& lead : {QByteArray(), prefix}) {
            const QByteArray p = lead + hex(c.in);
            const QString file = path("damaged.enc");
            // The writer produces only well-formed text, so the damaged plaintext is padded and
            // encrypted with openssl. The padding is valid, which leaves the text step as the only
            // place where damage shows.
            writeFile(file, test::opensslCtr("-e", test::pkcs7(p), fixedKeys));
            EXPECT_EQ(decryptBookFileToMemory(file, fixedKeys).toHex(), lead.toHex() + c.out)
                << c.name << (lead.isEmpty() ? "" : " after the prefix");
        }
    }
}

TEST_F(BookCipherTest, RefusesEmptyCutAndBadlyPaddedFiles)
{
    // Fifteen bytes, so one appended byte fills the block and is read as the padding length. Valid
    // lengths are 1 to 16, which makes 00 and 11 hex, or 17, the nearest values outside. In 020303
    // the last byte claims three bytes of 03, but the first of them is 02.
    const QByteArray block15 = "%PDF-1.7 abcdef";
    const struct {
        const char* name;
        QByteArray file;
        const char* error;
    } cases[] = {
        {"empty", {}, "FormatException: The encrypted book file is empty"},
        {"15 bytes", test::opensslCtr("-e", block15, fixedKeys),
         "FormatException: The encrypted book file's length (15 bytes) is not a multiple of 16"},
        {"33 bytes", test::opensslCtr("-e", QByteArray(33, 'x'), fixedKeys),
         "FormatException: The encrypted book file's length (33 bytes) is not a multiple of 16"},
        {"last byte 0", test::opensslCtr("-e", block15 + hex("00"), fixedKeys),
         "FormatException: The encrypted book file's padding is invalid"},
        {"last byte 17", test::opensslCtr("-e", block15 + hex("11"), fixedKeys),
         "FormatException: The encrypted book file's padding is invalid"},
        {"padding bytes differ", test::opensslCtr("-e", QByteArray(13, 'a') + hex("020303"), fixedKeys),
         "FormatException: The encrypted book file's padding is invalid"},
        {"wrong key", test::opensslCtr("-e", test::pkcs7("%PDF"), BookKeys::generate()),
         "FormatException: The encrypted book file's padding is invalid"},
    };
    for (const auto& c : cases) {
        const QString file = path("bad.enc");
        writeFile(file, c.file);
        try {
            decryptBookFileToMemory(file, fixedKeys);
            ADD_FAILURE() << c.name << " decrypted";
        } catch (const FormatException& e) {
            // The full message is compared, including the type name in front and the file length,
            // so a change of wording in the reader must be made here too.
            EXPECT_EQ(e.description().toStdString(), c.error) << c.name;
        }
    }
    // A whole block of padding is a valid, empty book.
    writeFile(path("empty.enc"), test::opensslCtr("-e", QByteArray(16, char(16)), fixedKeys));
    EXPECT_EQ(decryptBookFileToMemory(path("empty.enc"), fixedKeys), QByteArray());
}

TEST_F(BookCipherTest, AsyncDecryptionChecksKeysFirstThenTheFile)
{
    const QString file = path("book.enc");
    writeBook(file, "%PDF-1.7 \xE2\xE3\xCF\xD3", fixedKeys);
    // This overload takes the stored Base64 texts; the calls with fixedKeys below pass keys that
    // are already parsed and can fail only on the file.
    EXPECT_EQ(await(decryptBookFile(file, fixedKeys.keyBase64(), fixedKeys.ivBase64())),
              QByteArray("%PDF-1.7 \xE2\xE3\xCF\xD3"));

    EXPECT_THROW(await(decryptBookFile(path("missing.enc"), fixedKeys)), FileSystemException);
    // A stored text that is not Base64 is reported as such even when the file is missing too.
    EXPECT_THROW(await(decryptBookFile(path("missing.enc"), QStringLiteral("%%%"), fixedKeys.ivBase64())),
                 FormatException);
    // Twenty bytes are not a multiple of 16, so the length alone condemns the file and its content
    // need not be encrypted.
    writeFile(path("cut.enc"), QByteArray(20, 'x'));
    EXPECT_THROW(await(decryptBookFile(path("cut.enc"), fixedKeys)), FormatException);
}

} // namespace
