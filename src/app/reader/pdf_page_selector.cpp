// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_page_selector.h"

#include "app/pinned_strings.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

namespace lorevane {

namespace texts = pinned::app::texts;
namespace objects = pinned::app::objects;

PdfPageSelector::PdfPageSelector(QWidget* scope, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4); // the title bar's own
    // The field is made first, so Tab reaches it before the indicator, as it always has.
    m_field = new QLineEdit(this);
    m_field->setObjectName(objects::kGoToPage);
    m_field->setPlaceholderText(tr(texts::kGoToPage));
    m_field->setAccessibleName(tr(texts::kGoToPage));
    m_field->setFixedWidth(110);
    m_field->setVisible(false);
    m_indicator = new QToolButton(this);
    m_indicator->setObjectName(objects::kPageIndicator);
    m_indicator->setAutoRaise(true);
    m_indicator->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_indicator->setVisible(false);
    row->addWidget(m_indicator);
    row->addWidget(m_field);
    // With nothing of it shown, the title bar keeps no gap for it either.
    setVisible(false);

    connect(m_indicator, &QToolButton::clicked, this, &PdfPageSelector::openField);
    connect(m_field, &QLineEdit::returnPressed, this, &PdfPageSelector::chooseTypedPage);
    // The shortcut belongs to `scope`, so it works while this widget is hidden and the field does
    // not have the focus.
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), scope);
    connect(key, &QShortcut::activated, this, &PdfPageSelector::openField);
    // Limited to the field itself, so Escape elsewhere in the window is left to others.
    auto* dismiss =
        new QShortcut(QKeySequence(Qt::Key_Escape), m_field, nullptr, nullptr, Qt::WidgetShortcut);
    connect(dismiss, &QShortcut::activated, this, &PdfPageSelector::closeField);
}

void PdfPageSelector::setPosition(int page, int pageCount)
{
    m_pageCount = std::max(0, pageCount);
    const bool shown = m_pageCount > 0 && page >= 0;
    m_indicator->setVisible(shown);
    if (shown)
        m_indicator->setText(tr(texts::kPageOfPages).arg(page + 1).arg(m_pageCount));
    updateVisibility();
}

QString PdfPageSelector::text() const
{
    // Asks whether the indicator would show if this widget did, so the text is there even while
    // the window is not on screen.
    return m_indicator->isVisibleTo(this) ? m_indicator->text() : QString();
}

void PdfPageSelector::openField()
{
    if (m_pageCount == 0)
        return;
    // The range follows the present page count. While the text fails the validator, such as 0 or a
    // page past the end, QLineEdit does not emit returnPressed, so chooseTypedPage() is not
    // reached.
    m_field->setValidator(new QIntValidator(1, m_pageCount, m_field));
    m_field->clear();
    m_field->show();
    // The selector itself may still be hidden when no indicator shows, so it is made visible
    // before the field is given the focus.
    updateVisibility();
    m_field->setFocus();
}

void PdfPageSelector::chooseTypedPage()
{
    bool ok = false;
    const int page = m_field->text().toInt(&ok);
    if (!ok)
        return;
    // Typing 5 sends 4, as pages count from 0. The choice goes out before the field closes, so the
    // reader has its new page by the time fieldClosed() hands the keyboard back.
    Q_EMIT pageChosen(page - 1);
    closeField();
}

void PdfPageSelector::closeField()
{
    m_field->hide();
    updateVisibility();
    Q_EMIT fieldClosed();
}

void PdfPageSelector::updateVisibility()
{
    // isVisible() would be false for both children while this widget is hidden, and it could then
    // never show itself again; isVisibleTo(this) looks only at their own state.
    setVisible(m_indicator->isVisibleTo(this) || m_field->isVisibleTo(this));
}

} // namespace lorevane
