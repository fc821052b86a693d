// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QIcon>
#include <QWidget>

class QLabel;
class QToolButton;
class QHBoxLayout;

namespace lorevane {

// A page's title bar: optional back control, the title, then icon actions with hover tips on the right.
class LOREVANE_APP_EXPORT TitleBar : public QWidget {
    Q_OBJECT
public:
    TitleBar(const QString& title, bool showBack, QWidget* parent = nullptr);

    QToolButton* addAction(const QIcon& icon, const QString& toolTip, const QString& objectName);
    // The Wi-Fi button of the offline pages, which asks to return to online mode.
    QToolButton* addReturnOnlineAction();
    QString title() const;
    // A status beside the title (the download indicator), before the actions.
    void addStatus(QWidget* status);

Q_SIGNALS:
    void backClicked();

private:
    QLabel* m_title;
    QHBoxLayout* m_layout;
};

} // namespace lorevane
