#pragma once
// A small ERP-like database for the dialect's tests: a few tables of the ERP's schemas created
// through the dialect itself (Oracle DDL), a sequence, the per-session scratch list, two package
// functions, and a fixed server clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "db/Session.h"
#include "db/oracle/Functions.h"
#include "db/oracle/OracleDialect.h"
#include "db/oracle/OracleFormat.h"
#include "db/oracle/Packages.h"

namespace dialect_test {

using Rows = std::vector<std::vector<std::string>>;

// A value as the tests write it: NULL, integers, reals with up to 10 digits, texts, and
// date-time columns as D:YYYY-MM-DD HH:MI:SS (so that the column's type is checked too).
inline std::string Show(const db::Variant& v) {
  switch (v.Type()) {
    case db::VarType::Null:
      return "NULL";
    case db::VarType::Integer:
      return std::to_string(v.AsInteger());
    case db::VarType::Float: {
      char b[64];
      std::snprintf(b, sizeof b, "%.10g", v.AsFloat());
      return b;
    }
    case db::VarType::DateTime:
      return "D:" + db::oracle::FormatDate(v.AsFloat(), "YYYY-MM-DD HH24:MI:SS");
    default:
      return v.AsString();
  }
}

inline Rows Query(db::Session& s, const std::string& sql, const db::ParamValues& params = {}) {
  auto st = s.Prepare(sql);
  st->Bind(params);
  Rows rows;
  while (st->Step()) {
    std::vector<std::string> row;
    for (int i = 0; i < st->ColumnCount(); ++i) row.push_back(Show(st->Column(i)));
    rows.push_back(std::move(row));
  }
  st->Reset();
  return rows;
}

inline double Day(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0) {
  return db::oracle::DayNumber(y, m, d, hh, mi, ss);
}

inline const char* kSchema[] = {
    "CREATE TABLE VESKA_FIS.EMPRESA (CODIGO_EMPRESA NUMBER(4) NOT NULL PRIMARY KEY, RAZAO_SOCIAL "
    "VARCHAR2(60), "
    "SIF NUMBER(6), CIDADE VARCHAR2(40), UF CHAR(2))",
    "create table veska_ven.entidade (id_entidade number(10) primary key, ativa number(1), nome varchar2(40 "
    "char), "
    "criada date default sysdate)",
    "CREATE TABLE VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO NUMBER(10), CODIGO_EMPRESA NUMBER(4), ID_ENTIDADE "
    "NUMBER(10), "
    "DATA_PEDIDO DATE, VALOR NUMBER(12,2))",
    "CREATE TABLE VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA NUMBER(10), CODIGO_SIF VARCHAR2(10), PESO "
    "NUMBER(10,3), "
    "SEQUENCIAL_PEDIDO NUMBER(10), TIPO_DOCUMENTO CHAR(1), NUMERO_DOCUMENTO NUMBER(10))",
    "CREATE GLOBAL TEMPORARY TABLE VESKA.CLAUSULA_IN (CHAVE NUMBER(4), NUMERO NUMBER, DATA DATE, "
    "CARACTER VARCHAR2(4000)) ON COMMIT PRESERVE ROWS",
    "CREATE SEQUENCE VESKA_PCP.SQ_NUMERO_CAIXA START WITH 1 INCREMENT BY 1 NOCACHE",
    "CREATE TABLE veska.veska_session (name VARCHAR2(100), c_value VARCHAR2(4000), n_value NUMBER)",
    "CREATE TABLE VESKA.CONFIG_VESKA (CALCULO_FATURAMENTO VARCHAR2(20))",
    "CREATE TABLE VESKA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API NUMBER(10), NOME VARCHAR2(100), URL "
    "VARCHAR2(400), "
    "USUARIO VARCHAR2(100), SENHA VARCHAR2(100))",
    "CREATE TABLE VESKA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO NUMBER(10), ID_INTEGRACAO_API "
    "NUMBER(10), "
    "NOME_RECURSO VARCHAR2(100), STORED_PROCEDURE VARCHAR2(200))",
    "CREATE OR REPLACE VIEW VESKA_VEN.V_PEDIDO AS SELECT P.SEQUENCIAL_PEDIDO, P.DATA_PEDIDO, E.NOME "
    "FROM VESKA_VEN.PEDIDO P, VESKA_VEN.ENTIDADE E WHERE P.ID_ENTIDADE = E.ID_ENTIDADE(+)",
};

inline const char* kData[] = {
    "INSERT INTO VESKA_FIS.EMPRESA VALUES (1, 'FRIGORIFICO UM', 1234, 'CAMPO GRANDE', 'MS')",
    "INSERT INTO VESKA_FIS.EMPRESA VALUES (2, 'FRIGORIFICO DOIS', 5678, 'CUIABA', 'MT')",
    "INSERT INTO VESKA_FIS.EMPRESA VALUES (3, 'VORSENA LTDA', NULL, 'GOIANIA', 'GO')",
    "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, NOME) VALUES (10, 1, 'Código Um')",
    "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, NOME) VALUES (11, 0, 'Dois')",
    "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, ATIVA, NOME) VALUES (12, NULL, '')",
    "INSERT INTO VESKA_VEN.PEDIDO VALUES (100, 1, 10, TO_DATE('10/12/2026', 'DD/MM/YYYY'), 10.5)",
    "INSERT INTO VESKA_VEN.PEDIDO VALUES (101, 2, 11, TO_DATE('14/12/2026 08:00', 'DD/MM/YYYY HH24:MI'), 7)",
    "INSERT INTO VESKA_VEN.PEDIDO VALUES (102, 1, 99, NULL, NULL)",
    "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, PESO, SEQUENCIAL_PEDIDO) "
    "VALUES (1, '1234', 10.5, 100)",
    "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, PESO, SEQUENCIAL_PEDIDO) "
    "VALUES (2, '5678', 20.25, 100)",
    "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, PESO, SEQUENCIAL_PEDIDO) "
    "VALUES (3, '1234', 5, 101)",
    "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, PESO, SEQUENCIAL_PEDIDO) "
    "VALUES (4, '5678', 7.75, 101)",
    "insert into veska.veska_session values ('*BDE*LANGUAGE', '2', 2)",
    "insert into veska.veska_session values ('*BDE*DEFAULT COMPANY', '5', 1)",
    "insert into veska.veska_session values ('OUTRO', 'x', 0)",
    "INSERT INTO VESKA.CONFIG_VESKA VALUES ('METODO_C')",
    "INSERT INTO VESKA_MAT.INTEGRACAO_API VALUES (1, 'Protheus Matriz', 'http://erp/api/', ' usr ', ' pwd ')",
    "INSERT INTO VESKA_MAT.INTEGRACAO_API VALUES (2, 'KolbriteWebhooks', NULL, NULL, NULL)",
    "INSERT INTO VESKA_MAT.INTEGRACAO_RECURSO VALUES (7, 1, 'RECEPCAOPRODUTO', 'U_RECEPCAO_PRODUTO')",
};

inline void RegisterPackages() {
  using db::oracle::Packages;
  using db::oracle::ParamMode;
  Packages::Instance().RegisterFunction("VESKA.PKG_VESKA.GET_EMPRESA", {},
                                        [](db::Session& s, db::oracle::PackageArgs&) {
                                          db::Variant v = s.State("EMPRESA");
                                          return v.IsNull() ? db::Variant(1) : v;
                                        });
  Packages::Instance().RegisterFunction("VESKA.PKG_VESKA.GET_NO_INSERT", {},
                                        [](db::Session&, db::oracle::PackageArgs&) { return db::Variant(); });
  Packages::Instance().RegisterFunction(
      "VESKA_FRO.DESCRICAO_EQUIPAMENTO", {ParamMode::In},
      [](db::Session&, db::oracle::PackageArgs& a) { return db::Variant("EQ" + a[0].AsString()); });
}

class DialectFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    db::oracle::SetServerClock([] { return Day(2026, 12, 15, 10, 30, 0); });
    RegisterPackages();
    dialect_ = db::oracle::OracleDialect::Create();
    session_ = db::Session::Open(":memory:", dialect_, "tester");
    Build(*session_);
  }
  void TearDown() override {
    session_.reset();
    db::oracle::SetServerClock(nullptr);
  }
  static void Build(db::Session& s) {
    for (const char* sql : kSchema) s.Execute(sql);
    for (const char* sql : kData) s.Execute(sql);
  }
  db::Session& S() { return *session_; }

  std::shared_ptr<db::oracle::OracleDialect> dialect_;
  std::unique_ptr<db::Session> session_;
};

}  // namespace dialect_test
