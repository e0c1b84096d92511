/*
 * Drives the blended buttons, the number field and the recovery grid inside the test process:
 * synthesized mouse and key events go straight to a widget, and the result is read from its
 * signals, its text, its painted pixels or the table's record number. The table-driven tests build
 * a fresh widget for each case, so no pressed state or typed text carries over to the next. The
 * tests of the glyph buttons and of the grid build a whole board form instead and reach its
 * controls through accessors that take the form.
 */
#include "board/TfrmContrPed.h"
#include "common/board/BoardParts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ToolkitKeySender.h"
#include "support/TBlendedBitBtn.h"
#include "support/TBlendedButton.h"
#include "support/TNumberEdit.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct PressCase
{
    const char *name;
    // Both points are in the button's own coordinates: on an 80 by 23 button, x = 20 is still over
    // it and x = 200 is well past its right edge.
    QPoint press, release;
    int clicks;
};

TEST(BlendedButton, ClickOnlyWhenReleasedOverTheButton)
{
    const PressCase cases[] = {
        {"inside", {10, 10}, {20, 12}, 1},
        {"released outside", {10, 10}, {200, 10}, 0},
    };
    for (const PressCase &c : cases) {
        Support::TBlendedButton button;
        button.resize(80, 23);
        QSignalSpy clicked(&button, &Support::TBlendedButton::clicked);
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, c.press);
        QTest::mouseMove(&button, c.release);
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, c.release);
        EXPECT_EQ(clicked.count(), c.clicks) << c.name;
    }
}

TEST(BlendedBitBtn, DoubleClickIsOneClickAndOneDoubleClick)
{
    Support::TBlendedBitBtn button;
    button.resize(142, 28);
    QSignalSpy clicked(&button, &Support::TBlendedButton::clicked);
    QSignalSpy doubleClicked(&button, &Support::TBlendedBitBtn::doubleClicked);
    // As the platform delivers it: a first click, then the second press as a double click.
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 14));
    QTest::mouseDClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 14));
    // Would be 2 if the second press counted as a click as well as a double click.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(doubleClicked.count(), 1);
}

TEST(BlendedButton, PaintsTheColourOfItsState)
{
    // Three distinct colours, so a state painted with another state's colour fails.
    const QColor brush(0x46, 0xDC, 0xFF), down(Qt::black), disabled(Qt::gray);
    struct Case { const char *name; bool enabled, pressed; QColor colour; };
    const Case cases[] = {{"normal", true, false, brush}, {"pressed", true, true, down},
                          {"disabled", false, false, disabled}};
    for (const Case &c : cases) {
        Support::TBlendedButton button;
        button.resize(76, 23);
        button.setBrushColor(brush);
        button.setDownColor(down);
        button.setDisabledColor(disabled);
        button.setEnabled(c.enabled);
        if (c.pressed)
            QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(38, 11));
        // Grabbed while the mouse button is still down, because the pressed colour has to be
        // caught before the release below. Pixel (38, 11) is the middle of the 76 by 23 button.
        const QImage picture = button.grab().toImage();
        EXPECT_EQ(picture.pixelColor(38, 11).rgb(), c.colour.rgb()) << c.name;
        if (c.pressed)
            QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(38, 11));
    }
}

// The top bar's glyph buttons: caption and glyph are drawn inside the button's 6-pixel margin,
// where the rounded edge runs straight, and nothing of them falls on it.
TEST(BlendedBitBtn, CaptionAndGlyphKeepTheMarginFromBothEdges)
{
    Cli_Ovt05200::TfrmContrPed form;
    for (Support::TBlendedBitBtn *button : {sbtSuprimento(form), BlendedBitBtn1(form)}) {
        SCOPED_TRACE(button->caption().toStdString());
        // The pixel bounds below have 6 written into them, so another margin stops the test here.
        ASSERT_EQ(button->margin(), 6);
        const QImage picture = button->grab().toImage();
        const QRgb fill = button->brushColor().rgb();
        const int w = picture.width(), h = picture.height();
        // For example, a height of 28 gives 8, and rows 8 to 19 are scanned.
        const int corner = h / 4 + 1; // below and above it the edges are straight
        int marginInk = 0, leftInk = 0, rightInk = 0;
        for (int y = corner; y < h - corner; ++y)
            for (int x = 1; x < w - 1; ++x) {
                // Exact comparison: a pixel even slightly off the fill, such as a smoothed letter
                // edge, counts as ink.
                if (picture.pixel(x, y) == fill)
                    continue;
                // At a width of 142, columns 1 to 5 and 136 to 140 are margin, 6 to 70 the left
                // half and 71 to 135 the right.
                if (x < 6 || x >= w - 6)
                    ++marginInk;
                else
                    ++(x < w / 2 ? leftInk : rightInk);
            }
        EXPECT_EQ(marginInk, 0);
        // Without this check and the next, a button painted as bare fill would pass the margin
        // test.
        EXPECT_GT(leftInk, 0) << "the caption is drawn";
        EXPECT_GT(rightInk, 0) << "the glyph is drawn";
    }
}

TEST(NumberEdit, TakesWholeNumbersOnly)
{
    struct Case { const char *typed, *text; double value; };
    // A typed separator is dropped, not read as a decimal point, so "1.5" becomes 15; an empty
    // field reads as 0.
    const Case cases[] = {{"12a3", "123", 123}, {"-5", "-5", -5}, {"1.5", "15", 15}, {"1,5", "15", 15}, {"", "", 0}};
    for (const Case &c : cases) {
        Support::TNumberEdit edit;
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text().toStdString(), c.text) << c.typed;
        EXPECT_EQ(edit.value(), c.value) << c.typed;
    }
    // A value set from code is rounded instead: 14.6 shows as 15.
    Support::TNumberEdit edit;
    edit.setValue(14.6);
    EXPECT_EQ(edit.text().toStdString(), "15");
}

// The recovery grid: keys the panel's handler leaves alone are the grid's own; a typed digit
// moves no row (the grid has no type-ahead search).
TEST(RecoveryGrid, DigitsTheHandlerLeavesMoveNoRow)
{
    Cli_Ovt05200::TfrmContrPed form;
    Platform::DataPacket packet;
    packet.columns = {{QStringLiteral("NRPEDIDOKIV"), Platform::FieldType::String, 10},
                      {QStringLiteral("CHAVE"), Platform::FieldType::String, 50},
                      {QStringLiteral("NMPRODUTO"), Platform::FieldType::String, 50}};
    // The second and third numbers begin with 3 and 7, the digits sent below, so a type-ahead
    // search would have a row to jump to.
    for (const char *nr : {"0000000001", "3000000002", "7000000003"})
        packet.rows.append({QString::fromLatin1(nr), QStringLiteral("MESA 1"), QStringLiteral("X-BURGUER")});
    form.recoveryTable()->loadPacket(packet);
    form.recoveryTable()->first();
    for (int code : {99, 103, 51, 55}) { // keypad 3 and 7, main-keyboard 3 and 7
        Platform::sendToolkitKey(dbgProd(form), code);
        // The row is not reset between keys, so the record number must stay at 1 through all four.
        EXPECT_EQ(form.recoveryTable()->recNo(), 1) << code;
    }
}

} // namespace
