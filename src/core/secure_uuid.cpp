// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/secure_uuid.h"

#include "core/errors.h"
#include "core/pinned_strings.h"

#include <QByteArrayView>
#include <QUuid>

#include <openssl/rand.h>

namespace lorevane {

QString secureUuidV4()
{
    // QUuid::createUuid does not promise a cryptographic source, so the bits come from OpenSSL and QUuid only
    // formats them.
    unsigned char bytes[16];
    if (RAND_bytes(bytes, int(sizeof bytes)) != 1)
        throw Exception(pinned::error::kRandomSourceFailed);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(QByteArrayView(bytes, sizeof bytes)).toString(QUuid::WithoutBraces);
}

} // namespace lorevane
