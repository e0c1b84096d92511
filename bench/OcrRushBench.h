#pragma once

#include "BenchDatabase.h"

#include <QString>

/// A rush read back from the screen: the real board window (offscreen) runs live while
/// kiv-admin simulate sells half portions, quarters, combinations, cancellations and lines
/// removed at the point of sale, one round at a time. Between rounds the sales wait, the board
/// catches up, the cook selects each slot, and the board's picture is read by tesseract: every
/// row of every slot, product or component, must show the quantity the database holds, in the
/// kitchen's form (1, ½, 1½, 0,3). The fractions' glyphs, which OCR does not know, are told
/// apart by their drawing. Each mismatch leaves the slot's picture in the output folder.
class OcrRushBench
{
public:
    struct Options
    {
        Platform::DbKind kind = Platform::DbKind::SQLite;
        QString name;       ///< the database, holding the schema and demo base
        QString workDir;
        QString admin;      ///< the kiv-admin program
        QString outDir;     ///< the summary and the pictures of mismatches
        int seconds = 900;  ///< how long the rush lasts
        int roundEvery = 10;  ///< seconds between the simulator's rounds
        int salesPerRound = 2;
        int checkEvery = 30;  ///< seconds between two readings of the screen
        quint32 seed = 28;
    };

    struct Result
    {
        int checks = 0, slotsRead = 0, rounds = 0, finished = 0;
        int rows = 0;        ///< product and component rows looked for on the screen
        int matched = 0;     ///< read with the database's quantity
        int fractions = 0;   ///< of the matched, those whose glyph was told by its drawing
        int mismatches = 0;  ///< read with another quantity, and drawn with it
        int misread = 0;     ///< read with another quantity by OCR, drawn with the database's
        int unread = 0;      ///< the name not found by OCR in a slot that shows all its rows
        int outOfView = 0;   ///< not found in a slot with more rows than it shows
        int totals = 0, totalsMatched = 0;  ///< the all-day panel's products
        int totalsMisread = 0;  ///< the panel's own text right, OCR read another number
        int totalsWrong = 0;    ///< the panel's text another quantity, or the product missing
        int behind = 0;        ///< readings where the board had not read the database's lines in 90 s
        /// pages with fewer slots in use than orders with lines left for them: told, not failed, as
        /// an order whose every line is cancelled leaves the board two minutes after it showed so
        int slotsMissing = 0;
        int dialogs = 0;
        bool passed() const
        {
            return rows > 0 && mismatches == 0 && unread == 0 && totalsWrong == 0 && behind == 0
                && dialogs == 0;
        }
    };

    explicit OcrRushBench(Options options);
    Result run();

    /// The quantity as the kitchen reads it: whole numbers, ½ ¼ ¾ after the whole part, any
    /// other fraction with a decimal comma and at most three decimals.
    static QString kitchenForm(double quantity);

private:
    Options m_options;
    BenchDatabase m_db;
};
