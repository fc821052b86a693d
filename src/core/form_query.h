// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace lorevane::formquery {

using Entry = QPair<QString, QString>;

// Decodes a query string in the form-encoding sense ("+" is a space, %XX is UTF-8). Names keep the position of
// their first occurrence and the value of their last one; an element without "=" has the empty value.
QList<Entry> decode(const QString& query);

// Encodes in the standard query-component form: unreserved characters as they are, space as "+", every other
// byte as %XX. An empty value is written as the bare name, without "=".
QString encode(const QList<Entry>& entries);

// One component as encode() writes it.
QString encodeComponent(const QString& text);

// Text as one path segment of an address: letters, digits, "-", ".", "_" and "~" as they are, every other byte as
// %XX, so a "/", "?", "#" or "%" inside it can never start another segment, the query or the fragment.
QString encodePathSegment(const QString& text);

bool contains(const QList<Entry>& entries, const QString& name);

} // namespace lorevane::formquery
