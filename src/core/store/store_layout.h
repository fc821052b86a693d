// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Where every piece of the local book store lives: secure-store keys, the preferences key and the file paths
// below the documents directory D. Keys take any content code as it is; file names take its stem (fileStem), and
// a path refuses a code that cannot be one component of a file name.
namespace lorevane::store {

// Secure-store key of the reader's sign-in token.
QString authTokenKey();
// Secure-store keys of one book's AES key and IV (standard Base64 texts).
QString encryptKeyKey(const QString& contentCode);
QString encryptIvKey(const QString& contentCode);

// Preferences key of the downloaded-books list (JSON array of borrow records).
QString downloadedBooksKey();
// Preferences key of the user code of the reader whose books the store holds (kept beside the list).
QString booksOwnerKey();
// Preferences key of the durable mark written before a sign-out wipe starts and removed when it has finished.
QString wipePendingKey();
// Preferences key of the day a book's loan was last reminded of (removed with the book).
QString loanRemindedKey(const QString& contentCode);
// Preferences key of the latest time the client has trusted, to measure loans by (removed with the reader's books).
QString trustedTimeKey();

// Throws Exception ("Invalid content code for a file name: ...") when contentCode holds "/" or a NUL
// character. The empty code is allowed and gives the names ".enc" and ".jpg".
void requireFileNameSafe(const QString& contentCode);

// The rule for codes that arrive in the library's borrow list before anything is stored under them. Throws the
// same Exception for what no file name can safely hold: an empty code, ".", "..", a path separator (/ or \\), a
// control character, or a code whose file stem would be longer than 200 UTF-8 bytes. Any other code is stored,
// under an escaped stem where it is not a plain file name everywhere (see fileStem).
void requireStorableCode(const QString& contentCode);

// The stem of a book's file names (before ".enc", ".idx", ".jpg", ".pdf"). A code that is one plain file name on
// Linux, macOS and Windows alike (none of \\ / : * ? " < > | or control characters, no trailing dot or space, no
// device name such as CON, NUL or COM1, at most 200 UTF-8 bytes), and the empty code, is its own stem, as it always
// was. Another storable code gets an escaped stem: each of : * ? " < > | and % as %XX (upper-case hex), a trailing
// dot or space and the first character of a device name too, then a final "." that no plain code ends with, so
// the two kinds never share a name. Codes that requireStorableCode refuses keep the bare code as their stem (books
// stored by earlier versions). Throws like requireFileNameSafe.
QString fileStem(const QString& contentCode);
// The content code whose files carry this stem: fileStem reversed for an escaped stem; any other stem is taken
// as the code itself.
QString contentCodeOfFileStem(const QString& stem);

// Files named by an earlier version after a code that is now stored under an escaped stem, each with the path
// that replaces it: book file, index, cover and decrypted copy, in that order. Empty for a code whose names never
// changed, and for a code that is itself another code's escaped stem (those files are the other book's). Throws
// like requireFileNameSafe.
QList<QPair<QString, QString>> formerFilePaths(const QString& documentsDir, const QString& contentCode);

// D + "/" + stem + ".enc": the encrypted book file. Throws like requireFileNameSafe.
QString bookFilePath(const QString& documentsDir, const QString& contentCode);
// D + "/" + stem + ".idx": where the book file's index is kept (BookFileIndex::save), encrypted and
// authenticated; a cache that opening makes again when it is missing. Throws like requireFileNameSafe.
QString bookIndexPath(const QString& documentsDir, const QString& contentCode);
// D + "/covers": the directory of the cover images.
QString coversDirectoryPath(const QString& documentsDir);
// D + "/covers/" + stem + ".jpg": a book's cover, whatever its image format. Throws like requireFileNameSafe.
QString coverFilePath(const QString& documentsDir, const QString& contentCode);
// D + "/" + stem + ".pdf": the decrypted copy that earlier versions left beside the book. Nothing writes it
// any more; it is named here so that pruning and clearing can delete it. Throws like requireFileNameSafe.
QString legacyDecryptedCopyPath(const QString& documentsDir, const QString& contentCode);

// Room left free beyond a book: the reader's system and other programs need the disk too.
inline constexpr qint64 kFreeSpaceMargin = qint64(64) << 20;
// The most bytes the stored form of a PDF of this size takes: a byte of 0x80 or more becomes two, plus padding.
// Throws FormatException for a size whose bound would not fit in 64 bits: no server sends such a book.
qint64 storedSizeBound(qint64 pdfBytes);
// Throws FileSystemException ("Not enough free space ...") unless `bytesToCome` and the margin fit in
// `availableBytes` (-1: unknown, which passes).
void requireRoom(const QString& documentsDir, qint64 bytesToCome, qint64 availableBytes);

} // namespace lorevane::store
