// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>

#include <nlohmann/json.hpp>

namespace lorevane {

using Json = nlohmann::ordered_json;

// Parses UTF-8 JSON text. Throws FormatException naming the byte offset of the fault; the message never
// quotes the input, which may hold a token.
Json parseJsonText(QByteArrayView utf8);

} // namespace lorevane
