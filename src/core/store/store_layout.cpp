#include "core/store/store_layout.h"

#include "core/errors.h"

#include <QStringList>

#include <algorithm>

namespace lorevane::store {

QString authTokenKey() { return QStringLiteral("auth_token"); }

QString encryptKeyKey(const QString& contentCode) { return QStringLiteral("encrypt_key_") + contentCode; }

QString encryptIvKey(const QString& contentCode) { return QStringLiteral("encrypt_iv_") + contentCode; }

QString downloadedBooksKey() { return QStringLiteral("downloaded_books_data"); }

QString booksOwnerKey() { return QStringLiteral("downloaded_books_owner"); }

QString wipePendingKey() { return QStringLiteral("wipe_pending"); }

namespace {

[[noreturn]] void refuseCode(const QString& contentCode)
{
    // The code goes into a log line, so its control characters are shown, not written.
    QString shown;
    for (const QChar c : contentCode) {
        if (c == QChar(u'\0'))
            shown += QStringLiteral("\\0");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    throw Exception(QStringLiteral("Invalid content code for a file name: \"%1\"").arg(shown));
}

bool isWindowsDeviceName(const QString& code)
{
    // Windows reserves these names with any extension ("CON.enc" included).
    const QString stem = code.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList plain = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL")};
    if (plain.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) && stem[3] >= u'1' &&
           stem[3] <= u'9';
}

} // namespace

void requireFileNameSafe(const QString& contentCode)
{
    if (contentCode.contains(QLatin1Char('/')) || contentCode.contains(QChar(u'\0')))
        refuseCode(contentCode);
}

void requirePortableFileName(const QString& contentCode)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    bool plain = !contentCode.isEmpty() && contentCode != u"." && contentCode != u".." &&
                 !contentCode.endsWith(u'.') && !contentCode.endsWith(u' ') &&
                 contentCode.toUtf8().size() <= 200 && !isWindowsDeviceName(contentCode);
    for (const QChar c : contentCode)
        plain = plain && c.unicode() >= 0x20 && c.unicode() != 0x7f && !forbidden.contains(c);
    if (!plain)
        refuseCode(contentCode);
}

QString bookFilePath(const QString& documentsDir, const QString& contentCode)
{
    requireFileNameSafe(contentCode);
    return documentsDir + QLatin1Char('/') + contentCode + QStringLiteral(".enc");
}

QString bookIndexPath(const QString& documentsDir, const QString& contentCode)
{
    requireFileNameSafe(contentCode);
    return documentsDir + QLatin1Char('/') + contentCode + QStringLiteral(".idx");
}

QString coversDirectoryPath(const QString& documentsDir) { return documentsDir + QStringLiteral("/covers"); }

QString coverFilePath(const QString& documentsDir, const QString& contentCode)
{
    requireFileNameSafe(contentCode);
    return coversDirectoryPath(documentsDir) + QLatin1Char('/') + contentCode + QStringLiteral(".jpg");
}

QString legacyDecryptedCopyPath(const QString& documentsDir, const QString& contentCode)
{
    requireFileNameSafe(contentCode);
    return documentsDir + QLatin1Char('/') + contentCode + QStringLiteral(".pdf");
}

qint64 storedSizeBound(qint64 pdfBytes) { return 2 * std::max<qint64>(pdfBytes, 0) + 16; }

void requireRoom(const QString& documentsDir, qint64 bytesToCome, qint64 availableBytes)
{
    if (availableBytes < 0)
        return;
    const qint64 needed = std::max<qint64>(bytesToCome, 0) + kFreeSpaceMargin;
    if (availableBytes < needed) {
        constexpr double kMiB = 1024.0 * 1024.0;
        throw FileSystemException(QStringLiteral("Not enough free space for the book: %1 MiB needed with the "
                                                 "margin, %2 MiB free")
                                      .arg(double(needed) / kMiB, 0, 'f', 1)
                                      .arg(double(availableBytes) / kMiB, 0, 'f', 1),
                                  documentsDir);
    }
}

} // namespace lorevane::store
