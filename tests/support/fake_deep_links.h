// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/deep_link_source.h"

namespace lorevane::test {

// The host's deep links as a test hands them over: the launch link, and later ones one by one.
class FakeDeepLinks : public DeepLinkSource {
public:
    std::optional<QString> initial;

    std::optional<QString> initialLink() const override { return initial; }
    void send(const QString& link) { Q_EMIT linkArrived(link); }
};

} // namespace lorevane::test
