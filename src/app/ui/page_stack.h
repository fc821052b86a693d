// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QStackedWidget>

#include <qcoro/qcorotask.h>

namespace lorevane {

class Page;

// The application's page stack: push, pop, replace and clear-and-push. The stack owns its pages; a page that
// leaves is hidden, emits closed() and is deleted later, so a QPointer to it tells a waiting task that it is gone.
class LOREVANE_APP_EXPORT PageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent = nullptr);

    // The stack that shows this widget, or null.
    static PageStack* of(const QWidget* widget);

    void push(Page* page);
    // Pushes page and completes when it has left the stack (popped, replaced or cleared).
    QCoro::Task<> pushAndWait(Page* page);
    void pop();
    // Puts page in place of the top page.
    void replaceTop(Page* page);
    // Removes every page, then pushes page: it becomes the only one.
    void clearAndPush(Page* page);

    Page* top() const;
    int depth() const { return count(); }

    // The platform's back request, delivered to the top page.
    void requestBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void removePage(Page* page);
};

} // namespace lorevane
