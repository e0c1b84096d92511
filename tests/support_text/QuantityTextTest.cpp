// The one form of a quantity on the board, its panels and the reports.
#include "support/QuantityText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct QuantityCase
{
    QVariant value;
    const char *expected;
};

class QuantityForm : public ::testing::TestWithParam<QuantityCase>
{
};

TEST_P(QuantityForm, AsTheKitchenReadsIt)
{
    const QuantityCase &c = GetParam();
    EXPECT_EQ(Support::quantityText(c.value), QString::fromUtf8(c.expected)) << c.value.toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuantityForm,
    ::testing::Values(QuantityCase{2.0, "2"}, QuantityCase{0.0, "0"}, QuantityCase{-2.0, "-2"},
                      QuantityCase{0.5, "½"}, QuantityCase{0.25, "¼"}, QuantityCase{0.75, "¾"},
                      QuantityCase{1.5, "1½"}, QuantityCase{2.25, "2¼"}, QuantityCase{10.75, "10¾"},
                      QuantityCase{-1.5, "-1½"}, QuantityCase{0.1, "0,1"}, QuantityCase{1.2, "1,2"},
                      QuantityCase{0.333, "0,333"}, QuantityCase{1.0 / 3.0, "0,333"},
                      QuantityCase{2.0 / 3.0, "0,667"}, QuantityCase{0.1 + 0.2, "0,3"},
                      // a float stored a hair off the half it was sold as is still a half
                      QuantityCase{0.49999999, "½"}, QuantityCase{1.9999999, "2"},
                      // decimals beyond the third are rounded away
                      QuantityCase{0.0004, "0"}, QuantityCase{2.1254, "2,125"},
                      QuantityCase{999999999999.0, "999999999999"},
                      // as a column gives it: PostgreSQL's numeric as text, a null
                      QuantityCase{QStringLiteral("0.500"), "½"}, QuantityCase{QStringLiteral("3.000"), "3"},
                      QuantityCase{QVariant(), "—"}, QuantityCase{QVariant(QMetaType(QMetaType::Double)), "—"},
                      QuantityCase{QStringLiteral("abc"), "—"},
                      // values no sale holds
                      QuantityCase{1e13, "—"}, QuantityCase{-1e300, "—"},
                      QuantityCase{std::numeric_limits<double>::infinity(), "—"},
                      QuantityCase{std::nan(""), "—"}));

} // namespace
