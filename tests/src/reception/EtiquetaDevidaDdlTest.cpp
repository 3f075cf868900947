// The owed labels' table is the plug-in's own: a plant creates it with the Oracle DDL shipped
// beside the plug-in. That DDL declares exactly the columns the stand-in's table has, which are
// the ones the plug-in's statements use.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "db/TQuery.h"
#include "erp/TestDatabase.h"
#include "forms/core/SysUtils.h"
#include "host/Library.h"
#include "support/TestPaths.h"

namespace {

std::string Ddl() {
  std::ifstream in(std::string(KB_BINARY_DIR) + "/bin/ddl/oracle/VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.sql");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(EtiquetaDevidaDdl, TheShippedOracleDdlDeclaresTheTableThePluginUses) {
  const std::string ddl = Ddl();
  ASSERT_FALSE(ddl.empty()) << "shipped beside the plug-in";
  const std::regex tabela("CREATE TABLE VESKA_VEN\\.ETIQUETA_DEVIDA_RECEPCAO \\(([^;]*)\\);");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(ddl, m, tabela));
  std::set<std::string> declaradas;
  std::istringstream linhas(m[1].str());
  for (std::string linha; std::getline(linhas, linha);) {
    std::istringstream palavras(linha);
    std::string nome, tipo;
    if (palavras >> nome >> tipo) {
      declaradas.insert(nome);
      EXPECT_TRUE(tipo.rfind("NUMBER", 0) == 0 || tipo.rfind("VARCHAR2", 0) == 0 || tipo == "DATE") << linha;
    }
  }
  erp::TestDatabase erp;
  kb::LibraryLoad("");
  kb::DBSync(&erp.Session());
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText("SELECT * FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO WHERE 1 = 0");
  q.Open();
  std::set<std::string> existentes;
  for (int i = 0; i < q.FieldCount(); ++i) existentes.insert(forms::UpperCase(q.Fields(i).FieldName()));
  q.Close();
  kb::LibraryExit();
  EXPECT_EQ(declaradas, existentes);
  EXPECT_NE(ddl.find("CREATE INDEX VESKA_VEN.IX_ETIQUETA_DEVIDA_RECEPCAO"), std::string::npos);
  EXPECT_NE(ddl.find("GRANT SELECT, INSERT, DELETE ON VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO"),
            std::string::npos);
}

}  // namespace
