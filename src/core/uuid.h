#pragma once

#include <QString>

namespace lorevane {

// A version-4 UUID from OpenSSL's CSPRNG, in canonical lower-case form (36 characters, 8-4-4-4-12).
QString newUuidV4();

} // namespace lorevane
