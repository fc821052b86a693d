// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/page_stack.h"

#include "app/ui/page.h"

#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>

#include <qcoro/qcorosignal.h>

namespace lorevane {

PageStack::PageStack(QWidget* parent)
    : QStackedWidget(parent)
{
    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, &PageStack::requestBack);
    auto* backKey = new QShortcut(QKeySequence(Qt::Key_Back), this);
    backKey->setContext(Qt::WindowShortcut);
    connect(backKey, &QShortcut::activated, this, &PageStack::requestBack);
    qApp->installEventFilter(this);
}

PageStack* PageStack::of(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(w))
            return stack;
    return nullptr;
}

void PageStack::push(Page* page)
{
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
}

QCoro::Task<> PageStack::pushAndWait(Page* page)
{
    QPointer<Page> guard(page);
    push(page);
    if (guard)
        co_await qCoro(page, &Page::closed);
}

void PageStack::pop()
{
    if (Page* page = top())
        removePage(page);
}

void PageStack::replaceTop(Page* page)
{
    Page* old = top();
    push(page);
    if (old)
        removePage(old);
}

void PageStack::clearAndPush(Page* page)
{
    QList<Page*> old;
    for (int i = 0; i < count(); ++i)
        if (auto* p = qobject_cast<Page*>(widget(i)))
            old << p;
    push(page);
    for (Page* p : old)
        removePage(p);
}

Page* PageStack::top() const { return count() ? qobject_cast<Page*>(widget(count() - 1)) : nullptr; }

void PageStack::requestBack()
{
    if (Page* page = top())
        page->onBackRequested();
}

void PageStack::removePage(Page* page)
{
    removeWidget(page);
    page->hide();
    if (count())
        setCurrentIndex(count() - 1);
    Q_EMIT page->closed();
    page->deleteLater();
}

bool PageStack::eventFilter(QObject* watched, QEvent* event)
{
    // The mouse's back button anywhere in this stack's window is a back request, before any child sees it
    // (the web engine would otherwise walk its own history).
    const auto type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == window() && isVisible()) {
            if (type == QEvent::MouseButtonRelease)
                requestBack();
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

} // namespace lorevane
