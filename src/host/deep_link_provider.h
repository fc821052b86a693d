// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/deep_link_source.h"

#include <QStringList>

namespace lorevane {

// The host's deep links: the lorevane: link the program was started with, and those that later launches hand
// over while it runs.
class DeepLinkProvider : public DeepLinkSource {
    Q_OBJECT
public:
    explicit DeepLinkProvider(std::optional<QString> initialLink, QObject* parent = nullptr);

    std::optional<QString> initialLink() const override { return m_initialLink; }

    // Hands on a link that arrived later, in a later turn of the event loop; anything that is not a lorevane:
    // link is dropped.
    void deliver(const QString& link);

    // The first lorevane: link among the program's arguments, if any.
    static std::optional<QString> linkFromArguments(const QStringList& arguments);

private:
    std::optional<QString> m_initialLink;
};

} // namespace lorevane
