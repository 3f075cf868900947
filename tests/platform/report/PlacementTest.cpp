// Z-order of a band's items and the places the paginator gives the bands.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "report/Report.h"

using namespace report;

TEST(PlacementTest, ItemsDrawInListOrderAndMoveToFrontOrBack) {
  Report r("R");
  Band& b = r.AddBand("B", BandKind::Title);
  auto& a = b.Add<Label>("A");
  auto& m = b.Add<Label>("M");
  auto& z = b.Add<Label>("Z");
  a.Caption = "a", m.Caption = "m", z.Caption = "z";
  b.BringToFront(a);
  b.SendToBack(z);
  r.Prepare();
  EXPECT_EQ(r.Page(1).Texts(), (std::vector<std::string>{"z", "m", "a"}));
}

TEST(PlacementTest, BandsThatDoNotFitMoveToTheNextPageAndReportTheirTop) {
  // A4 with top margin 5 mm and bottom 0: 1104 printable pixels below 18.9.
  struct Case {
    bool first, second;
    int pages;
    double summaryTop;
  } cases[] = {{true, true, 2, 18.9},
               {true, false, 1, 18.9 + 187 + 367},
               {false, true, 1, 18.9 + 367 + 339},
               {false, false, 1, 18.9 + 367}};
  for (const Case& c : cases) {
    Report r("R");
    r.TopMargin = 5, r.BottomMargin = 0;
    Band& t = r.AddBand("T", BandKind::Title);
    t.Height = 187;
    t.Enabled = c.first;
    r.AddBand("S1", BandKind::SubDetail).Height = 367;
    Band& s2 = r.AddBand("S2", BandKind::SubDetail);
    s2.Height = 339;
    s2.Enabled = c.second;
    r.AddBand("Sum", BandKind::Summary).Height = 378;
    r.Prepare();
    ASSERT_EQ(r.PageCount(), c.pages);
    const PlacedBand* s = r.Page(c.pages).FindBand("Sum");
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->top, c.summaryTop, 0.1);
    EXPECT_EQ(s->height, 378);
    EXPECT_EQ(r.Page(1).FindBand("S2") != nullptr, c.second);
  }
}
