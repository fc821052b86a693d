#pragma once

#include <QString>

// Where every piece of the local book store lives: secure-store keys, the preferences key and the file paths
// below the documents directory D. Keys take any content code as it is; a path refuses a code that cannot be
// one component of a file name.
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

// Throws Exception ("Invalid content code for a file name: ...") when contentCode holds "/" or a NUL
// character. The empty code is allowed and gives the names ".enc" and ".jpg".
void requireFileNameSafe(const QString& contentCode);

// The stricter rule for codes that arrive in the library's borrow list before anything is stored under them:
// a code must be one plain file name on Linux, macOS and Windows alike. Throws the same Exception for an empty
// code, ".", "..", a code with a control character or any of \ / : * ? " < > |, one that ends in a dot or a
// space, a Windows device name (CON, NUL, COM1...), or one longer than 200 UTF-8 bytes. Books stored before this
// rule keep working: paths and removals only apply requireFileNameSafe.
void requirePortableFileName(const QString& contentCode);

// D + "/" + code + ".enc": the encrypted book file. Throws like requireFileNameSafe.
QString bookFilePath(const QString& documentsDir, const QString& contentCode);
// D + "/" + code + ".idx": where the book file's index is kept (BookFileIndex::save), encrypted and
// authenticated; a cache that opening makes again when it is missing. Throws like requireFileNameSafe.
QString bookIndexPath(const QString& documentsDir, const QString& contentCode);
// D + "/covers": the directory of the cover images.
QString coversDirectoryPath(const QString& documentsDir);
// D + "/covers/" + code + ".jpg": a book's cover, whatever its image format. Throws like requireFileNameSafe.
QString coverFilePath(const QString& documentsDir, const QString& contentCode);
// D + "/" + code + ".pdf": the decrypted copy that earlier versions left beside the book. Nothing writes it
// any more; it is named here so that pruning and clearing can delete it. Throws like requireFileNameSafe.
QString legacyDecryptedCopyPath(const QString& documentsDir, const QString& contentCode);

// Room left free beyond a book: the reader's system and other programs need the disk too.
inline constexpr qint64 kFreeSpaceMargin = qint64(64) << 20;
// The most bytes the stored form of a PDF of this size takes: a byte of 0x80 or more becomes two, plus padding.
qint64 storedSizeBound(qint64 pdfBytes);
// Throws FileSystemException ("Not enough free space ...") unless `bytesToCome` and the margin fit in
// `availableBytes` (-1: unknown, which passes).
void requireRoom(const QString& documentsDir, qint64 bytesToCome, qint64 availableBytes);

} // namespace lorevane::store
