#include "core/store/store_layout.h"

#include "core/errors.h"

namespace lorevane::store {

QString authTokenKey() { return QStringLiteral("auth_token"); }

QString encryptKeyKey(const QString& contentCode) { return QStringLiteral("encrypt_key_") + contentCode; }

QString encryptIvKey(const QString& contentCode) { return QStringLiteral("encrypt_iv_") + contentCode; }

QString downloadedBooksKey() { return QStringLiteral("downloaded_books_data"); }

void requireFileNameSafe(const QString& contentCode)
{
    if (!contentCode.contains(QLatin1Char('/')) && !contentCode.contains(QChar(u'\0')))
        return;
    // The code goes into a log line, so its NUL is shown, not written.
    QString shown = contentCode;
    shown.replace(QChar(u'\0'), QStringLiteral("\\0"));
    throw Exception(QStringLiteral("Invalid content code for a file name: \"%1\"").arg(shown));
}

QString bookFilePath(const QString& documentsDir, const QString& contentCode)
{
    requireFileNameSafe(contentCode);
    return documentsDir + QLatin1Char('/') + contentCode + QStringLiteral(".enc");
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

} // namespace lorevane::store
