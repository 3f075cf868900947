// The owed labels' table and the table of printers left with a label format open are the
// plug-in's own: a plant creates them with the Oracle DDL shipped beside the plug-in. That DDL
// declares exactly the columns the stand-in's tables have, which are the ones the plug-in's
// statements use. The indexes the plug-in needs on the ERP's integration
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

TEST(EtiquetaDevidaDdl, TheShippedOracleDdlDeclaresEachTableThePluginUses) {
  struct Tabela {
    const char* nome;
    const char* indice;  // an index the DDL creates, or null
  };
  const Tabela tabelas[] = {{"ETIQUETA_DEVIDA_RECEPCAO", "IX_ETIQUETA_DEVIDA_RECEPCAO"},
                            {"IMPRESSORA_FORMATO_ABERTO", nullptr}};
  erp::TestDatabase erp;
  kb::LibraryLoad("");
  kb::DBSync(&erp.Session());
  for (const Tabela& t : tabelas) {
    SCOPED_TRACE(t.nome);
    const std::string nome = std::string("VESKA_VEN.") + t.nome;
    const std::string ddl = Ddl((nome + ".sql").c_str());
    ASSERT_FALSE(ddl.empty()) << "shipped beside the plug-in";
    const std::regex tabela("CREATE TABLE VESKA_VEN\\." + std::string(t.nome) + " \\(([^;]*)\\);");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(ddl, m, tabela));
    std::set<std::string> declaradas;
    std::istringstream linhas(m[1].str());
    for (std::string linha; std::getline(linhas, linha);) {
      std::istringstream palavras(linha);
      std::string coluna, tipo;
      if (palavras >> coluna >> tipo) {
        declaradas.insert(coluna);
        EXPECT_TRUE(tipo.rfind("NUMBER", 0) == 0 || tipo.rfind("VARCHAR2", 0) == 0 || tipo == "DATE")
            << linha;
      }
    }
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText("SELECT * FROM " + nome + " WHERE 1 = 0");
    q.Open();
    std::set<std::string> existentes;
    for (int i = 0; i < q.FieldCount(); ++i) existentes.insert(forms::UpperCase(q.Fields(i).FieldName()));
    q.Close();
    EXPECT_EQ(declaradas, existentes);
    if (t.indice) {
      EXPECT_NE(ddl.find(std::string("CREATE INDEX VESKA_VEN.") + t.indice), std::string::npos);
    }
    EXPECT_NE(ddl.find("GRANT SELECT, INSERT, DELETE ON " + nome), std::string::npos);
  }
  kb::LibraryExit();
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
