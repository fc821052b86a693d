// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/notice.h"

#include "app/pinned_strings.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace lorevane {

// Keeps the notice glued to the bottom edge of its page while the page is resized.
class NoticeLabel : public QLabel {
    Q_OBJECT
public:
    NoticeLabel(const QString& text, QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        return QLabel::eventFilter(watched, event);
    }

private:
    void place();
};

namespace {

// Screen readers speak a notification as it appears; a label that appears is read only when the reader goes to
// it, and a notice is gone after a few seconds.
class NoticeAccessible : public QAccessibleWidget {
public:
    explicit NoticeAccessible(NoticeLabel* notice)
        : QAccessibleWidget(notice, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* noticeAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("lorevane::NoticeLabel") && object && object->isWidgetType())
        return new NoticeAccessible(static_cast<NoticeLabel*>(object));
    return nullptr;
}

} // namespace

NoticeLabel::NoticeLabel(const QString& text, QWidget* page)
    : QLabel(page)
{
    // Before the text: setting it asks for the interface, and Qt keeps the first one it makes for a widget.
    static const bool installed = [] {
        QAccessible::installFactory(&noticeAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(pinned::app::objects::kNotice);
    // A notice may name a book: its title is shown as written, never as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setMargin(14);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(
        QStringLiteral("QLabel#notice { background: #322F35; color: #F5EFF7; border-radius: 4px; }"));
    page->installEventFilter(this);
    place();
}

void NoticeLabel::place()
{
    auto* page = parentWidget();
    const int width = qMin(page->width() - 24, 640);
    setFixedWidth(qMax(width, 120));
    adjustSize();
    move((page->width() - this->width()) / 2, page->height() - height() - 12);
    raise();
}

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

#include "notice.moc"
