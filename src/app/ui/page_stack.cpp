// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/page_stack.h"

#include "app/ui/page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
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
    // A page that leaves with the focus hands it to the page below, not to the control that follows it in the
    // focus chain (which a screen reader would say first): that page's screen gives it to its main control.
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && (focused == page || page->isAncestorOf(focused));
    if (hadFocus)
        focused->clearFocus();
    removeWidget(page);
    page->hide();
    if (count())
        setCurrentIndex(count() - 1);
    if (hadFocus && top())
        top()->setFocus();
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
    // Return or Enter presses the focused button, as Space does: Qt's buttons outside a dialog answer Space only,
    // and a keyboard or screen-reader user expects either.
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button && button->hasFocus() &&
            button->isEnabled() && button->isVisible()) {
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

} // namespace lorevane
