// The live plot's points: a row's time and values as numbers, the bounded
// points per plotted column, and the min/max decimation that keeps a long
// run's line true to its peaks with a few points per pixel column.
#include "plotdecimation.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

using namespace corvina;

TEST(DecimateMinMax, FewPointsStayAsTheyAre) {
    const std::vector<QPointF> points{{0, 1}, {1, 5}, {2, 3}};
    EXPECT_EQ(DecimateMinMax(points, 2), QList<QPointF>(points.begin(), points.end()));
    EXPECT_TRUE(DecimateMinMax(std::vector<QPointF>{}, 10).isEmpty());
}

TEST(DecimateMinMax, AMillionPointsKeepEveryPeakInTwoPointsAPixelColumn) {
    std::vector<QPointF> points;
    points.reserve(1000000);
    for (int k = 0; k < 1000000; ++k)
        points.emplace_back(k, std::sin(k / 5000.0));
    points[123456].setY(50);  // one spike up ...
    points[765432].setY(-40); // ... and one down
    const int pixels = 400;
    const QList<QPointF> drawn = DecimateMinMax(points, pixels);
    EXPECT_LE(drawn.size(), 2 * pixels + 2);
    EXPECT_GE(drawn.size(), pixels);
    EXPECT_EQ(drawn.first(), points.front());
    EXPECT_EQ(drawn.last(), points.back());
    EXPECT_TRUE(drawn.contains(points[123456]));
    EXPECT_TRUE(drawn.contains(points[765432]));
    for (qsizetype k = 1; k < drawn.size(); ++k)
        EXPECT_LT(drawn[k - 1].x(), drawn[k].x());
    // Each pixel column's extremes are there: the line spans the same band.
    double lo = 0;
    double hi = 0;
    for (const QPointF& p : drawn) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    EXPECT_EQ(lo, -40);
    EXPECT_EQ(hi, 50);
}

TEST(LivePlotPoints, TimesAndValuesOfARow) {
    const QDateTime when(QDate(2019, 3, 12), QTime(10, 15, 30));
    EXPECT_EQ(LiveRowTimeMs(u"12.03.2019", u"10:15:30"), when.toMSecsSinceEpoch());
    EXPECT_EQ(LiveRowTimeMs(u"12.3.19", u"10:15:30"), when.toMSecsSinceEpoch());
    EXPECT_EQ(LiveRowTimeMs(u"12.03.2019", u"10:15"), when.addSecs(-30).toMSecsSinceEpoch());
    EXPECT_FALSE(LiveRowTimeMs(u"31.02.2019", u"10:15:30"));
    EXPECT_FALSE(LiveRowTimeMs(u"12.03.2019", u""));
    EXPECT_FALSE(LiveRowTimeMs(u"12.03.2019,10:15:30", u""));

    EXPECT_EQ(LiveValue(u"21.4"), 21.4);
    EXPECT_EQ(LiveValue(u" -3 "), -3.0);
    EXPECT_EQ(LiveValue(u"1e3"), 1000.0);
    EXPECT_FALSE(LiveValue(u"21,4"));
    EXPECT_FALSE(LiveValue(u""));
    EXPECT_FALSE(LiveValue(u"ERR"));
}

TEST(LivePlotPoints, ChosenColumnsBoundedOldestDroppedTextSkipped) {
    CLivePlotData data(10);
    data.SetColumns({2, 4});
    for (int n = 0; n < 30; ++n)
        data.AddRow({"12.03.2019", QStringLiteral("10:00:%1").arg(n), QString::number(n), "x",
                     n % 2 ? QStringLiteral("ERR") : QString::number(-n)});
    const std::vector<QPointF>& first = data.Points(0);
    ASSERT_GE(first.size(), 10u);
    ASSERT_LE(first.size(), 12u);
    EXPECT_EQ(first.back().y(), 29);
    EXPECT_EQ(data.Points(1).back().y(), -28); // the odd rows' text gave no point
    for (const QPointF& p : data.Points(1))
        EXPECT_LE(p.y(), 0);

    // A row without a readable time gives no point at all.
    data.SetColumns({2});
    data.AddRow({"no date", "", "5"});
    EXPECT_TRUE(data.Points(0).empty());
}
