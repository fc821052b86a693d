// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPushButton>
#include <QString>

// Finding the application's choice dialogs and their buttons the way a reader sees them.
namespace lorevane::test {

// The visible choice dialogs with this title, among all top-level windows.
inline QList<QDialog*> openDialogs(const QString& title)
{
    QList<QDialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w))
            if (d->objectName() == QStringLiteral("choiceDialog") && d->isVisible() &&
                d->windowTitle() == title)
                out << d;
    return out;
}

// The dialog's button with this text, or null.
inline QPushButton* dialogButton(QDialog* dialog, const QString& text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace lorevane::test
