// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/machine_policy.h"

#include "core/pinned_strings.h"

#include <QSettings>
#include <QtGlobal>

#include <algorithm>

namespace lorevane {

SharedComputerPolicy SharedComputerPolicy::fromSettings(QSettings& settings)
{
    SharedComputerPolicy policy;
    settings.beginGroup(pinned::policy::kGroup);
    const QVariant enabled = settings.value(pinned::policy::kEnabledKey);
    policy.enabled =
        enabled.typeId() == QMetaType::Bool
            ? enabled.toBool()
            : enabled.toString().trimmed().compare(pinned::policy::kEnabledTrue, Qt::CaseInsensitive) == 0;
    bool ok = false;
    const int minutes = settings.value(pinned::policy::kIdleMinutesKey).toString().trimmed().toInt(&ok);
    // A day at most: a longer wait would never end a lab session.
    policy.idleMinutes = policy.enabled && ok ? std::clamp(minutes, 0, 24 * 60) : 0;
    settings.endGroup();
    return policy;
}

SharedComputerPolicy SharedComputerPolicy::fromSystem()
{
#if defined(Q_OS_LINUX)
    // A fixed path: Qt's system scope follows XDG_CONFIG_DIRS, which a reader can set for their own session.
    QSettings system(pinned::policy::kLinuxFile, QSettings::IniFormat);
#else
    QSettings system(QSettings::NativeFormat, QSettings::SystemScope, pinned::policy::kOrganization,
                     pinned::policy::kApplication);
#endif
    return fromSettings(system);
}

} // namespace lorevane
