// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/reader/pdf_find_bar.h"

#include "app/pinned_strings.h"
#include "app/reader/pdf_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace lorevane {

namespace texts = pinned::app::texts;
namespace objects = pinned::app::objects;

PdfFindBar::PdfFindBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objects::kSearchBar);
    setAccessibleName(tr(texts::kFindBarName));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    m_field = new QLineEdit(this);
    m_field->setObjectName(objects::kSearchField);
    m_field->setPlaceholderText(tr(texts::kFindBarName));
    m_field->setAccessibleName(tr(texts::kFindBarName));
    // Must come before the loop below, which finds the clear button only once the field has made
    // it.
    m_field->setClearButtonEnabled(true);
    // The field's own clear button has only an icon.
    for (QToolButton* clear : m_field->findChildren<QToolButton*>()) {
        clear->setAccessibleName(tr(texts::kClearSearch));
        clear->setToolTip(tr(texts::kClearSearch));
    }
    // Lets eventFilter() see Enter and Escape before the field handles them.
    m_field->installEventFilter(this);
    m_results = new QLabel(this);
    m_results->setObjectName(objects::kSearchResults);
    m_results->setMinimumWidth(120);
    m_results->setAccessibleName(tr(texts::kSearchResultsName));
    // Adds the button to the row as soon as it is called, so the order of the calls here is the
    // order on screen. The icon has no text, so the name serves as both tooltip and accessible
    // name.
    const auto addButton = [&](QStyle::StandardPixmap icon, const QString& name, const QString& objectName) {
        auto* button = new QToolButton(this);
        button->setObjectName(objectName);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(name);
        button->setAccessibleName(name);
        button->setAutoRaise(true);
        row->addWidget(button);
        return button;
    };
    m_field->setMaximumWidth(420);
    row->addWidget(m_field, 1);
    row->addWidget(m_results);
    connect(addButton(QStyle::SP_ArrowUp, tr(texts::kPreviousMatch), objects::kSearchPrevious),
            &QToolButton::clicked, this, [this] { step(true); });
    connect(addButton(QStyle::SP_ArrowDown, tr(texts::kNextMatch), objects::kSearchNext),
            &QToolButton::clicked, this, [this] { step(false); });
    row->addStretch();
    connect(addButton(QStyle::SP_DialogCloseButton, tr(texts::kCloseFind), objects::kSearchClose),
            &QToolButton::clicked, this, &PdfFindBar::dismiss);
    // Hidden explicitly, so showing the parent does not bring the bar up; open() does.
    setVisible(false);

    // Results follow the typing after a short pause, not at every key.
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(250);
    // Each edit restarts the timer: keys at 0, 100 and 200 ms give one search, at 450 ms.
    // textEdited is not sent for text set by code.
    connect(m_field, &QLineEdit::textEdited, m_delay, qOverload<>(&QTimer::start));
    // An emptied field ends the search without waiting for the pause.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() && m_search)
            m_search->setQuery(QString());
    });
    connect(m_delay, &QTimer::timeout, this, [this] {
        if (m_search)
            m_search->setQuery(m_field->text());
    });
}

// The bar does not own the search, so another one, or nullptr, must be set here before the search
// is destroyed. The old connections are cut first, which also keeps a second call with the same
// search from doubling them.
void PdfFindBar::setSearch(PdfSearch* search)
{
    if (m_search)
        disconnect(m_search, nullptr, this, nullptr);
    m_search = search;
    if (!m_search)
        return;
    connect(m_search, &PdfSearch::matchesChanged, this, &PdfFindBar::updateResults);
    connect(m_search, &PdfSearch::currentChanged, this, &PdfFindBar::updateResults);
}

bool PdfFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Returning true keeps the key from the field and from the widgets around it. Shift
            // makes the step go backwards.
            step(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PdfFindBar::open()
{
    show();
    m_field->setFocus();
    // Selected, so typing replaces the old text. The query is set again because dismiss() emptied
    // it but left the text in the field.
    m_field->selectAll();
    if (m_search)
        m_search->setQuery(m_field->text());
}

void PdfFindBar::dismiss()
{
    // Stopped first: a pause still running would otherwise end after the bar is hidden and search
    // for the field's text again.
    m_delay->stop();
    if (m_search)
        m_search->setQuery(QString());
    hide();
    Q_EMIT dismissed();
}

void PdfFindBar::step(bool backwards)
{
    if (!m_search)
        return;
    // Enter before the pause is over searches at once; the first match found is then shown by itself.
    if (m_delay->isActive() || m_search->query() != m_field->text().trimmed()) {
        m_delay->stop();
        m_search->setQuery(m_field->text());
        return;
    }
    backwards ? m_search->previous() : m_search->next();
}

// Runs only from the signals connected in setSearch(), so m_search is not tested here.
void PdfFindBar::updateResults()
{
    QString text;
    const qsizetype found = m_search->matches().size();
    // The order of the cases matters. A count shows as soon as there is a match, even while the
    // search goes on; with none, "not found" waits until the search has finished, and until then
    // the label says it is searching.
    if (m_search->query().isEmpty())
        text.clear();
    else if (found > 0)
        text = m_search->isCapped() ? tr(texts::kMatchesCapped).arg(found) : tr(texts::kMatches).arg(found);
    else if (m_search->isFinished())
        text = tr(texts::kNotFound);
    else
        text = tr(texts::kSearching);
    m_results->setText(text);
    // Each change is told to screen readers (Qt sends one even for the same text): only real ones.
    const QString name = text.isEmpty() ? tr(texts::kSearchResultsName) : text;
    if (m_results->accessibleName() != name)
        m_results->setAccessibleName(name);
    // Said by a screen reader while the reader types in the field: the field's description is the results.
    if (m_field->accessibleDescription() != text)
        m_field->setAccessibleDescription(text);
}

} // namespace lorevane
