// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/title_bar.h"

#include "app/pinned_strings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace lorevane {

TitleBar::TitleBar(const QString& title, bool showBack, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_layout(new QHBoxLayout(this))
{
    setObjectName(pinned::app::objects::kTitleBar);
    setAutoFillBackground(true);
    setFixedHeight(56);
    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->setSpacing(4);
    // Without a back button, 8 more pixels on top of the left margin keep the title off the edge.
    // Either way one item precedes the title in the layout.
    if (showBack) {
        auto* back = new QToolButton(this);
        back->setObjectName(pinned::app::objects::kBackButton);
        back->setIcon(QIcon(QStringLiteral(":/icons/arrow_back.svg")));
        back->setIconSize(QSize(24, 24));
        back->setAutoRaise(true);
        back->setToolTip(tr(pinned::app::texts::kBack));
        // The button shows only an icon, so its accessible name is what a screen reader has to
        // announce.
        back->setAccessibleName(back->toolTip());
        connect(back, &QToolButton::clicked, this, &TitleBar::backClicked);
        m_layout->addWidget(back);
    } else {
        m_layout->addSpacing(8);
    }
    m_title->setObjectName(pinned::app::objects::kTitleText);
    QFont f = m_title->font();
    // Scales whatever font the label inherits: 10 pt becomes 15 pt.
    f.setPointSizeF(f.pointSizeF() * 1.5);
    m_title->setFont(f);
    // Keeps a title that holds tags from being rendered as rich text.
    m_title->setTextFormat(Qt::PlainText);
    // The title alone has a stretch factor, so it takes the spare width and pushes later actions
    // to the right end.
    m_layout->addWidget(m_title, 1);
}

QToolButton* TitleBar::addReturnOnlineAction()
{
    return addAction(QIcon(QStringLiteral(":/icons/wifi.svg")), tr(pinned::app::texts::kReturnOnline),
                     pinned::app::objects::kReturnOnlineButton);
}

// Appends the button, so actions stand in the order of the calls. The bar owns it; the caller gets
// the pointer to connect clicked(), which is not connected here.
QToolButton* TitleBar::addAction(const QIcon& icon, const QString& toolTip, const QString& objectName)
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    m_layout->addWidget(button);
    return button;
}

QString TitleBar::title() const { return m_title->text(); }

// Inserts directly after the title, wherever that stands, so of two statuses the one added later
// is nearer the title.
void TitleBar::addStatus(QWidget* status) { m_layout->insertWidget(m_layout->indexOf(m_title) + 1, status); }

} // namespace lorevane
