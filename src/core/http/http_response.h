// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/json_text.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <variant>

namespace lorevane::http {

// Headers in the order they were set or received.
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// How a response body is decoded: by its content type (JSON or text), or handed over as bytes unchanged.
enum class ResponseType { Json, Text, Bytes };

// No value (an empty JSON body, or a body handed to a stream consumer), a JSON value, text or bytes.
using ResponseBody = std::variant<std::monostate, Json, QString, QByteArray>;

struct HttpResponse {
    QUrl url;              // the address that gave this answer (the last one after redirects)
    QList<QUrl> redirects; // the addresses redirected to, in order
    int statusCode = 0;
    HeaderList headers;
    ResponseBody body;
    qint64 bodySize = 0; // bytes received, also when the body was streamed

    bool isRedirected() const { return !redirects.isEmpty(); }
    // The first value of a header, the name matched without regard to case; empty when absent.
    QByteArray header(QByteArrayView name) const;
};

// The first value of a header in a list, the name matched without regard to case.
QByteArray findHeader(const HeaderList& headers, QByteArrayView name);

} // namespace lorevane::http
