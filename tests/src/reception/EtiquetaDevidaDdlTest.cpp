// The owed labels' table is the plug-in's own: a plant creates it with the Oracle DDL shipped
// beside the plug-in. That DDL declares exactly the columns the stand-in's table has, which are
// the ones the plug-in's statements use. The indexes the plug-in needs on the ERP's integration
// log are shipped the same way, and are exactly the ones the stand-in's log has.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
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

std::string Ddl(const char* arquivo = "VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.sql") {
  std::ifstream in(std::string(KB_BINARY_DIR) + "/bin/ddl/oracle/" + arquivo);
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

TEST(EtiquetaDevidaDdl, TheShippedOracleDdlDeclaresTheIndexesOfTheLogThePluginNeeds) {
  const std::string ddl = Ddl("VESKA_MAT.INTEGRACAO_LOG.indexes.sql");
  ASSERT_FALSE(ddl.empty()) << "shipped beside the plug-in";
  // name -> columns in order
  std::map<std::string, std::string> declarados;
  const std::regex indice("CREATE INDEX VESKA_MAT\\.(\\w+)\\s+ON VESKA_MAT\\.INTEGRACAO_LOG \\(([^)]*)\\);");
  for (auto it = std::sregex_iterator(ddl.begin(), ddl.end(), indice); it != std::sregex_iterator(); ++it)
    declarados[(*it)[1].str()] = (*it)[2].str();
  EXPECT_EQ(declarados.size(), 2u) << ddl;
  erp::TestDatabase erp;
  std::map<std::string, std::string> existentes;
  sqlite3* h = erp.Session().Handle();
  sqlite3_stmt* lista = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(
                h, "SELECT name FROM pragma_index_list('VESKA_MAT.INTEGRACAO_LOG') WHERE origin = 'c'", -1,
                &lista, nullptr),
            SQLITE_OK);
  while (sqlite3_step(lista) == SQLITE_ROW) {
    std::string nome = reinterpret_cast<const char*>(sqlite3_column_text(lista, 0));
    sqlite3_stmt* colunas = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(h, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", -1, &colunas, nullptr),
        SQLITE_OK);
    sqlite3_bind_text(colunas, 1, nome.c_str(), -1, SQLITE_TRANSIENT);
    std::string lidas;
    while (sqlite3_step(colunas) == SQLITE_ROW)
      lidas += (lidas.empty() ? "" : ", ") +
               forms::UpperCase(reinterpret_cast<const char*>(sqlite3_column_text(colunas, 0)));
    sqlite3_finalize(colunas);
    nome = forms::UpperCase(nome);
    if (nome.rfind("VESKA_MAT.", 0) == 0) nome = nome.substr(10);
    existentes[nome] = lidas;
  }
  sqlite3_finalize(lista);
  EXPECT_EQ(declarados, existentes);
}

}  // namespace
