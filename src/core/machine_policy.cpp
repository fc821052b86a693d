#include "core/machine_policy.h"

#include <QSettings>
#include <QtGlobal>

#include <algorithm>

namespace lorevane {

SharedComputerPolicy SharedComputerPolicy::fromSettings(QSettings& settings)
{
    SharedComputerPolicy policy;
    settings.beginGroup(QStringLiteral("shared_computer"));
    const QVariant enabled = settings.value(QStringLiteral("enabled"));
    policy.enabled = enabled.typeId() == QMetaType::Bool
                         ? enabled.toBool()
                         : enabled.toString().trimmed().compare(u"true", Qt::CaseInsensitive) == 0;
    bool ok = false;
    const int minutes = settings.value(QStringLiteral("idle_minutes")).toString().trimmed().toInt(&ok);
    // A day at most: a longer wait would never end a lab session.
    policy.idleMinutes = policy.enabled && ok ? std::clamp(minutes, 0, 24 * 60) : 0;
    settings.endGroup();
    return policy;
}

SharedComputerPolicy SharedComputerPolicy::fromSystem()
{
#if defined(Q_OS_LINUX)
    // A fixed path: Qt's system scope follows XDG_CONFIG_DIRS, which a reader can set for their own session.
    QSettings system(QStringLiteral("/etc/xdg/Lorevane/Lorevane.conf"), QSettings::IniFormat);
#else
    QSettings system(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Lorevane"),
                     QStringLiteral("Lorevane"));
#endif
    return fromSettings(system);
}

} // namespace lorevane
