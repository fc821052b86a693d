// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/notice.h"

#include "app/pinned_strings.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace lorevane {

namespace {

// Keeps the notice glued to the bottom edge of its page while the page is resized.
class NoticeLabel : public QLabel {
public:
    NoticeLabel(const QString& text, QWidget* page)
        : QLabel(text, page)
    {
        setObjectName(pinned::app::objects::kNotice);
        // A notice may name a book: its title is shown as written, never as markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setMargin(14);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setStyleSheet(
            QStringLiteral("QLabel#notice { background: #322F35; color: #F5EFF7; border-radius: 4px; }"));
        page->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        return QLabel::eventFilter(watched, event);
    }

private:
    void place()
    {
        auto* page = parentWidget();
        const int width = qMin(page->width() - 24, 640);
        setFixedWidth(qMax(width, 120));
        adjustSize();
        move((page->width() - this->width()) / 2, page->height() - height() - 12);
        raise();
    }
};

} // namespace

void showNotice(QWidget* page, const QString& text, int milliseconds)
{
    if (!page)
        return;
    for (auto* old : page->findChildren<QLabel*>(pinned::app::objects::kNotice, Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto* label = new NoticeLabel(text, page);
    label->show();
    QTimer::singleShot(milliseconds, label, &QObject::deleteLater);
}

} // namespace lorevane
