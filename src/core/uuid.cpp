/*
 * Makes a random UUID by drawing 16 bytes, overwriting the version and variant bits, and cutting
 * the hex text into groups.
 */
#include "core/uuid.h"

#include "core/errors.h"

#include <openssl/rand.h>

namespace lorevane {

QString newUuidV4()
{
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1)
        throw Exception(QStringLiteral("the secure random source failed"));
    b[6] = (b[6] & 0x0F) | 0x40; // version 4
    // The low six bits stay random: 0xFF becomes 0xBF, so the fourth group starts with 8, 9, a or
    // b.
    b[8] = (b[8] & 0x3F) | 0x80; // RFC 4122 variant
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(b), sizeof b).toHex();
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' +
                               hex.mid(20));
}

} // namespace lorevane
