// A report over a real query: fields by name, formats, group breaks on the query's own cursor.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "db/Session.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "report/DataSetSource.h"
#include "report/Report.h"

using namespace report;

TEST(DataSetSourceTest, ReportWalksAQueryWithGroupsAndFormats) {
  QTemporaryDir dir;
  auto session = db::Session::Open((dir.path() + "/erp.db").toStdString(), nullptr, "OPERADOR");
  session->ExecuteRaw(
      "CREATE TABLE CAIXA (PRODUTO VARCHAR2(20), NUMERO NUMBER(10), PESO NUMBER(12,3), DATA DATE);"
      "INSERT INTO CAIXA VALUES ('Alcatra', 1, 20.5, 46000);"
      "INSERT INTO CAIXA VALUES ('Alcatra', 2, 19.25, 46001);"
      "INSERT INTO CAIXA VALUES ('Picanha', 3, NULL, NULL);");
  db::TDatabase database("Database1");
  database.SetDatabaseName("Data_Base");
  database.SetHandle(session.get());
  db::TQuery q("Q_Caixa");
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT PRODUTO, NUMERO, PESO, DATA FROM CAIXA ORDER BY NUMERO");
  q.Open();

  DataSetSource source(q);
  Report r("R");
  r.Source = &source;
  Group& g = r.AddGroup("Produto", "produto");
  g.Footer.Enabled = true;
  auto& total = g.Footer.Add<Sum>("Total");
  total.Field = "PESO";
  total.DisplayFormat = "#,0.000";
  std::vector<std::string> lastBox;
  g.Footer.BeforePrint = [&](Band&, bool&) { lastBox.push_back(q.FieldByName("NUMERO").AsString()); };
  Band& detail = r.AddBand("Detail", BandKind::Detail);
  auto& peso = detail.Add<DataText>("Peso");
  peso.Field = "peso";
  peso.DisplayFormat = "#,0.000";
  auto& data = detail.Add<DataText>("Data");
  data.Field = "DATA";
  data.DisplayFormat = "dd/mm/yyyy";
  r.Prepare();
  EXPECT_EQ(r.Page(1).Texts(),
            (std::vector<std::string>{"20,500", "09/12/2025", "19,250", "10/12/2025", "39,750", "0,000"}));
  EXPECT_EQ(lastBox, (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(source.Kind(source.FieldIndex("DATA")), FieldKind::DateTime);
  EXPECT_EQ(source.FieldIndex("NAO_HA"), -1);
}
