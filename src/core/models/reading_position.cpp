// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/models/reading_position.h"

#include "core/pinned_strings.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace lorevane {

// Writes a reading position as compact JSON and reads it back, and builds the preferences key it
// is kept under. Reading needs all three members as numbers, then forces each into its range, so a
// damaged text gives either no position or a usable one.
QString ReadingPosition::toText() const
{
    const QJsonObject object{{QLatin1String(pinned::prefs::kPositionPage), page},
                             {QLatin1String(pinned::prefs::kPositionOffset), offset},
                             {QLatin1String(pinned::prefs::kPositionZoom), zoom}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<ReadingPosition> ReadingPosition::fromText(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto number = [&object](const char* name) -> std::optional<double> {
        const QJsonValue value = object.value(QLatin1String(name));
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            return std::nullopt;
        return value.toDouble();
    };
    const auto page = number(pinned::prefs::kPositionPage);
    const auto offset = number(pinned::prefs::kPositionOffset);
    const auto zoom = number(pinned::prefs::kPositionZoom);
    if (!page || !offset || !zoom)
        return std::nullopt;
    ReadingPosition position;
    // Clamping comes before the cast, since converting a double beyond int's range is undefined;
    // 1e9 still fits. So -2 gives page 0 and 4.7 gives page 4.
    position.page = int(std::clamp(*page, 0.0, 1e9));
    position.offset = std::clamp(*offset, 0.0, 1.0);
    position.zoom = std::clamp(*zoom, 1.0, 3.0);
    return position;
}

QString readingPositionKey(const QString& contentCode)
{
    return pinned::prefs::kReadingPositionPrefix + contentCode;
}

} // namespace lorevane
