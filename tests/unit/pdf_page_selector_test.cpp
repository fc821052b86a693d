// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The title bar's page indicator and go-to field by themselves: what they show for a position, which pages the
// field takes, and its ways of closing.
#include "app/reader/pdf_page_selector.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

TEST(PdfPageSelector, ShowsThePageBeingReadAndTakesNoRoomWithoutOne)
{
    QWidget scope;
    PdfPageSelector selector(&scope, &scope);
    const struct {
        int page;
        int pages;
        QString text; // empty: nothing shown
    } cases[] = {
        {0, 30, QStringLiteral("Halaman 1 dari 30")},
        {29, 30, QStringLiteral("Halaman 30 dari 30")},
        {-1, 30, QString()}, // no page under the centre yet
        {0, 0, QString()},   // no document
    };
    for (const auto& c : cases) {
        selector.setPosition(c.page, c.pages);
        EXPECT_EQ(selector.text(), c.text) << c.page << "/" << c.pages;
        EXPECT_EQ(selector.isVisibleTo(&scope), !c.text.isEmpty()) << c.page << "/" << c.pages;
        if (!c.text.isEmpty()) {
            EXPECT_EQ(selector.indicator()->text(), c.text);
        }
    }
}

TEST(PdfPageSelector, TheFieldChoosesOnlyAPageOfTheBookAndClosesByEnterOrEscape)
{
    QWidget scope;
    auto* selector = new PdfPageSelector(&scope, &scope);
    scope.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scope));
    QSignalSpy chosen(selector, &PdfPageSelector::pageChosen);
    QSignalSpy closed(selector, &PdfPageSelector::fieldClosed);
    QLineEdit* field = selector->field();

    selector->openField();
    EXPECT_FALSE(field->isVisible()) << "no field for a book without pages";

    selector->setPosition(4, 10);
    selector->indicator()->click();
    ASSERT_TRUE(field->isVisible());
    EXPECT_TRUE(field->hasFocus());
    for (const QString& typed : {QString(), QStringLiteral("0")}) {
        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(field->isVisible()) << qPrintable(typed);
    }
    EXPECT_TRUE(chosen.isEmpty());
    field->clear();
    QTest::keyClicks(field, QStringLiteral("10"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 9) << "counted from 0";
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(field->isVisible());

    // Ctrl+G anywhere in the scope opens it, emptied; Escape closes it choosing nothing.
    QTest::keyClick(&scope, Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(field->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClicks(field, QStringLiteral("2"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(closed.size(), 2);
}

} // namespace
