// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace lorevane {

// The colours are named once and feed both the palette and the style sheet, so a change to one of
// them reaches both.
void applyTheme(QApplication& app)
{
    // Tonal roles of the deep purple seed, light variant.
    const QColor primary(0x6A, 0x4C, 0xA8);
    const QColor onPrimary(0xFF, 0xFF, 0xFF);
    const QColor surface(0xFE, 0xF7, 0xFF);
    const QColor surfaceContainer(0xF3, 0xED, 0xF7);
    const QColor onSurface(0x1D, 0x1B, 0x20);
    const QColor onSurfaceVariant(0x49, 0x45, 0x4F);
    const QColor secondaryContainer(0xE8, 0xDE, 0xF8);

    // The application takes ownership of the style object.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, surface);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, surfaceContainer);
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::PlaceholderText, onSurfaceVariant);
    p.setColor(QPalette::Button, surfaceContainer);
    p.setColor(QPalette::ButtonText, primary);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, onPrimary);
    // Tooltips swap the two surface colours, dark ground and light text; the QToolTip rule below
    // repeats the pair and has to change with it.
    p.setColor(QPalette::ToolTipBase, onSurface);
    p.setColor(QPalette::ToolTipText, surface);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::Mid, secondaryContainer);
    // The calls above that name no group set a role for every group, so these two must come after
    // them, or their disabled colours would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, onSurfaceVariant);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, onSurfaceVariant);
    app.setPalette(p);
    // The arguments fill the placeholders by position, each as a #rrggbb name: %1 and %2 both
    // become #f3edf7, %3 #6a4ca8. A new placeholder needs its argument at the matching place. The
    // # selectors match object names, so renaming such a widget drops its rule.
    app.setStyleSheet(QStringLiteral("QWidget#titleBar { background: %1; }"
                                     "QDialog#choiceDialog { background: %2; }"
                                     "QDialog#choiceDialog QPushButton { color: %3; padding: 8px 14px; "
                                     "border: none; border-radius: 18px; }"
                                     "QDialog#choiceDialog QPushButton:hover { background: %4; }"
                                     "QToolTip { color: %5; background: %6; border: none; padding: 4px; }")
                          .arg(surfaceContainer.name(), surfaceContainer.name(), primary.name(),
                               secondaryContainer.name(), surface.name(), onSurface.name()));
}

} // namespace lorevane
