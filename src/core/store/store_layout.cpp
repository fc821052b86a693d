// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/store/store_layout.h"

#include "core/errors.h"
#include "core/pinned_strings.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace lorevane::store {

QString authTokenKey() { return pinned::securestore::kAuthTokenKey; }

QString encryptKeyKey(const QString& contentCode)
{
    return pinned::securestore::kEncryptKeyPrefix + contentCode;
}

QString encryptIvKey(const QString& contentCode)
{
    return pinned::securestore::kEncryptIvPrefix + contentCode;
}

QString downloadedBooksKey() { return pinned::prefs::kDownloadedBooksKey; }

QString booksOwnerKey() { return pinned::prefs::kBooksOwnerKey; }

QString wipePendingKey() { return pinned::prefs::kWipePendingKey; }

QString loanRemindedKey(const QString& contentCode)
{
    return pinned::prefs::kLoanRemindedPrefix + contentCode;
}

QString trustedTimeKey() { return pinned::prefs::kTrustedTimeKey; }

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
    throw Exception(QString(pinned::error::kInvalidContentCode).arg(shown));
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

namespace {

constexpr qsizetype kMaxStemBytes = 200;

bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }

// A plain file name on Linux, macOS and Windows alike: such a code is its own stem.
bool isPortable(const QString& code)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    if (code.isEmpty() || code == u"." || code == u".." || code.endsWith(u'.') || code.endsWith(u' ') ||
        code.toUtf8().size() > kMaxStemBytes || isWindowsDeviceName(code))
        return false;
    return std::none_of(code.cbegin(), code.cend(),
                        [](QChar c) { return isControl(c) || forbidden.contains(c); });
}

// What no stem may hold, escaped or not.
bool isUnsafe(const QString& code)
{
    return code.isEmpty() || code == u"." || code == u".." || code.contains(QLatin1Char('/')) ||
           code.contains(QLatin1Char('\\')) || std::any_of(code.cbegin(), code.cend(), isControl);
}

// The %XX form of every UTF-8 byte of the text.
QString escapedBytes(QStringView text)
{
    QString escaped;
    for (const char byte : text.toUtf8())
        escaped += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    return escaped;
}

// The escaped stem of a code that is neither portable nor unsafe; empty when it would be too long.
QString escapedStem(const QString& code)
{
    // Everything stays as it is except the characters Windows refuses and the escape character itself.
    static const QByteArray kept = [] {
        QByteArray bytes;
        for (int b = 0x20; b < 0x100; ++b) {
            if (b != 0x7f && !QByteArray(":*?\"<>|%").contains(char(b)))
                bytes += char(b);
        }
        return bytes;
    }();
    QString stem = QString::fromUtf8(code.toUtf8().toPercentEncoding(kept));
    // Windows drops a trailing dot or space and reserves device names with any extension.
    if (stem.endsWith(u'.') || stem.endsWith(u' '))
        stem = stem.chopped(1) + escapedBytes(QStringView(stem).right(1));
    if (isWindowsDeviceName(stem)) {
        const qsizetype first = stem.front().isHighSurrogate() ? 2 : 1;
        stem = escapedBytes(QStringView(stem).left(first)) + stem.mid(first);
    }
    stem += QLatin1Char('.');
    return stem.toUtf8().size() > kMaxStemBytes ? QString() : stem;
}

} // namespace

void requireStorableCode(const QString& contentCode)
{
    if (isUnsafe(contentCode) || (!isPortable(contentCode) && escapedStem(contentCode).isEmpty()))
        refuseCode(contentCode);
}

QString fileStem(const QString& contentCode)
{
    requireFileNameSafe(contentCode);
    if (contentCode.isEmpty() || isPortable(contentCode) || isUnsafe(contentCode))
        return contentCode;
    const QString escaped = escapedStem(contentCode);
    return escaped.isEmpty() ? contentCode : escaped;
}

QString contentCodeOfFileStem(const QString& stem)
{
    if (stem.size() < 2 || !stem.endsWith(u'.'))
        return stem;
    const QString code = QString::fromUtf8(QByteArray::fromPercentEncoding(stem.chopped(1).toUtf8()));
    // Only the one escaped form counts; any other name is a code of its own.
    try {
        if (fileStem(code) == stem)
            return code;
    } catch (const Exception&) {
    }
    return stem;
}

QList<QPair<QString, QString>> formerFilePaths(const QString& documentsDir, const QString& contentCode)
{
    const QString stem = fileStem(contentCode);
    // A bare code that is another code's escaped stem names that book's files, not ones an earlier version
    // stored for this code: moving or deleting them would take that book's file, index and cover away.
    if (stem == contentCode || contentCodeOfFileStem(contentCode) != contentCode)
        return {};
    const auto pair = [&](const QString& dir, const QString& suffix) {
        return qMakePair(dir + QLatin1Char('/') + contentCode + suffix,
                         dir + QLatin1Char('/') + stem + suffix);
    };
    return {pair(documentsDir, pinned::files::kBookSuffix), pair(documentsDir, pinned::files::kIndexSuffix),
            pair(coversDirectoryPath(documentsDir), pinned::files::kCoverSuffix),
            pair(documentsDir, pinned::files::kDecryptedCopySuffix)};
}

QString bookFilePath(const QString& documentsDir, const QString& contentCode)
{
    return documentsDir + QLatin1Char('/') + fileStem(contentCode) + pinned::files::kBookSuffix;
}

QString bookIndexPath(const QString& documentsDir, const QString& contentCode)
{
    return documentsDir + QLatin1Char('/') + fileStem(contentCode) + pinned::files::kIndexSuffix;
}

QString coversDirectoryPath(const QString& documentsDir)
{
    return documentsDir + pinned::files::kCoversDirectory;
}

QString coverFilePath(const QString& documentsDir, const QString& contentCode)
{
    return coversDirectoryPath(documentsDir) + QLatin1Char('/') + fileStem(contentCode) +
           pinned::files::kCoverSuffix;
}

QString legacyDecryptedCopyPath(const QString& documentsDir, const QString& contentCode)
{
    return documentsDir + QLatin1Char('/') + fileStem(contentCode) + pinned::files::kDecryptedCopySuffix;
}

qint64 storedSizeBound(qint64 pdfBytes)
{
    if (pdfBytes > (std::numeric_limits<qint64>::max() - 16) / 2)
        throw FormatException(QString(pinned::error::kBeyondAnyBook).arg(pdfBytes));
    return 2 * std::max<qint64>(pdfBytes, 0) + 16;
}

void requireRoom(const QString& documentsDir, qint64 bytesToCome, qint64 availableBytes)
{
    if (availableBytes < 0)
        return;
    const qint64 needed = std::max<qint64>(bytesToCome, 0) + kFreeSpaceMargin;
    if (availableBytes < needed) {
        constexpr double kMiB = 1024.0 * 1024.0;
        throw FileSystemException(QString(pinned::error::kNoFreeSpace)
                                      .arg(double(needed) / kMiB, 0, 'f', 1)
                                      .arg(double(availableBytes) / kMiB, 0, 'f', 1),
                                  documentsDir);
    }
}

} // namespace lorevane::store
