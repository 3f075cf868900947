// The corpus: statements in the ERP's dialect, each run on a fresh fixture database, with the rows
// Oracle returns for them.
#include "DialectFixture.h"

namespace dialect_test {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> before;  // statements run first (DML of the case)
  std::string sql;
  db::ParamValues params;
  Rows expected;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Pseudo-columns, DUAL, the session.
      {"sysdate", {}, "select sysdate from dual", {}, {{"D:2026-12-15 10:30:00"}}},
      {"server time", {}, "SELECT SYSDATE \"Data\" FROM DUAL", {}, {{"D:2026-12-15 10:30:00"}}},
      {"user", {}, "select user \"USER\" from dual", {}, {{"TESTER"}}},
      {"dual alias", {}, "select d.dummy from dual d", {}, {{"X"}}},
      {"package function without parentheses", {}, "select VESKA.PKG_VESKA.Get_Empresa EMPRESA from dual", {}, {{"1"}}},
      {"permission flags", {},
       "SELECT NVL(veska.pkg_veska.get_NO_INSERT,0) NO_INSERT, NVL(veska.pkg_veska.get_NO_INSERT,0) X from DUAL", {},
       {{"0", "0"}}},
      {"package function in a WHERE", {},
       "SELECT RAZAO_SOCIAL FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = VESKA.PKG_VESKA.GET_EMPRESA", {},
       {{"FRIGORIFICO UM"}}},
      {"function with arguments in a concatenation", {},
       "SELECT SUBSTR(VESKA_FRO.DESCRICAO_EQUIPAMENTO(5),1,100)||' PLACA: '||'ABC1234' MEIO_TRANSPORTE FROM DUAL", {},
       {{"EQ5 PLACA: ABC1234"}}},
      // Names in any letter case; binds.
      {"lower-case schema", {}, "select RAZAO_SOCIAL NOME from veska_fis.empresa WHERE Codigo_Empresa=:empresa",
       {{"empresa", 2.0}}, {{"FRIGORIFICO DOIS"}}},
      {"number bound as text", {}, "SELECT ATIVA FROM VESKA_VEN.ENTIDADE WHERE ID_ENTIDADE = :1", {{"1", "10"}},
       {{"1"}}},
      {"three-part column name", {},
       "select veska_fis.empresa.razao_social from veska_fis.empresa where veska_fis.empresa.codigo_empresa = 1", {},
       {{"FRIGORIFICO UM"}}},
      {"repeated parameter", {},
       "select count(*) from veska_fis.empresa where codigo_empresa = :e or codigo_empresa + 1 = :E", {{"e", 2}},
       {{"2"}}},
      {"program comments anywhere", {},
       "SELECT /*PRG# 6304*/ COUNT(*) /* x */ FROM /*PRG#315*/ VESKA_FIS.EMPRESA E -- fim\n WHERE /* y */ E.UF = 'MT'",
       {}, {{"1"}}},
      {"view through the dialect", {}, "select nome from veska_ven.v_pedido order by sequencial_pedido", {},
       {{"Código Um"}, {"Dois"}, {"NULL"}}},
      // NULL rules.
      {"empty literal is NULL", {}, "select count(*) from dual where '' is null", {}, {{"1"}}},
      {"empty bind is NULL", {}, "select nvl(:x, 'vazio') from dual", {{"x", ""}}, {{"vazio"}}},
      {"empty text stored as NULL", {}, "select count(*) from veska_ven.entidade where nome is null", {}, {{"1"}}},
      {"concatenation ignores NULL", {},
       "select nome || '-' || ativa from veska_ven.entidade order by id_entidade", {},
       {{"Código Um-1"}, {"Dois-0"}, {"-"}}},
      {"concatenation of NULLs is NULL", {}, "select null || null from dual", {}, {{"NULL"}}},
      {"concatenation has the precedence of +", {}, "select 1 + 2 || 'x', 'a' || 2 * 3 from dual", {},
       {{"3x", "a6"}}},
      {"NULLs last ascending", {}, "select nome from veska_ven.entidade order by nome", {},
       {{"Código Um"}, {"Dois"}, {"NULL"}}},
      {"NULLs first descending", {}, "select nome from veska_ven.entidade order by nome desc", {},
       {{"NULL"}, {"Dois"}, {"Código Um"}}},
      {"LIKE is case-sensitive", {},
       "select (select count(*) from veska_fis.empresa where razao_social like '%frig%'), "
       "(select count(*) from veska_fis.empresa where razao_social like '%FRIG%') from dual",
       {}, {{"0", "2"}}},
      {"DECODE matches NULL with NULL", {},
       "select decode(ativa, null, 'N', 1, 'S', 'X') from veska_ven.entidade order by id_entidade", {},
       {{"S"}, {"X"}, {"N"}}},
      {"DECODE with an empty bind", {},
       "select count(*) from veska_fis.empresa where uf = decode(:uf, '', uf, :uf)", {{"uf", ""}}, {{"3"}}},
      {"CASE", {},
       "select case when ativa = 1 then 'A' when ativa = 0 then 'I' else '?' end from veska_ven.entidade "
       "order by id_entidade",
       {}, {{"A"}, {"I"}, {"?"}}},
      // ROWNUM.
      {"ROWNUM before ORDER BY", {},
       "select sequencial_pedido from veska_ven.pedido where rownum <= 2 order by sequencial_pedido desc", {},
       {{"101"}, {"100"}}},
      {"ROWNUM = 1 with a condition", {},
       "select razao_social from veska_fis.empresa where codigo_empresa > 1 and rownum = 1", {},
       {{"FRIGORIFICO DOIS"}}},
      {"ROWNUM < bind", {}, "select codigo_empresa from veska_fis.empresa where rownum < :n", {{"n", 3}},
       {{"1"}, {"2"}}},
      {"ROWNUM in the select list numbers before the sort", {},
       "select rownum, codigo_empresa from veska_fis.empresa order by codigo_empresa desc", {},
       {{"3", "3"}, {"2", "2"}, {"1", "1"}}},
      {"ROWNUM over an ordered subquery", {},
       "select rownum - 1 indice, t.* from (select codigo_empresa from veska_fis.empresa "
       "order by codigo_empresa desc) t",
       {}, {{"0", "3"}, {"1", "2"}, {"2", "1"}}},
      // (+) outer joins.
      {"outer join with a missing right row", {},
       "select p.sequencial_pedido, e.nome from veska_ven.pedido p, veska_ven.entidade e "
       "where p.id_entidade = e.id_entidade(+) order by 1",
       {}, {{"100", "Código Um"}, {"101", "Dois"}, {"102", "NULL"}}},
      {"condition on the outer table goes into the join", {},
       "select p.sequencial_pedido, e.nome from veska_ven.pedido p, veska_ven.entidade e "
       "where p.id_entidade = e.id_entidade(+) and e.ativa(+) = 1 order by 1",
       {}, {{"100", "Código Um"}, {"101", "NULL"}, {"102", "NULL"}}},
      {"condition without (+) filters the joined rows", {},
       "select p.sequencial_pedido from veska_ven.pedido p, veska_ven.entidade e "
       "where p.id_entidade = e.id_entidade(+) and e.ativa = 1",
       {}, {{"100"}}},
      {"chain of outer joins in any FROM order", {},
       "select p.sequencial_pedido, e.nome, m.razao_social "
       "from veska_fis.empresa m, veska_ven.entidade e, veska_ven.pedido p "
       "where e.ativa = m.codigo_empresa(+) and p.id_entidade = e.id_entidade (+) order by p.sequencial_pedido",
       {}, {{"100", "Código Um", "FRIGORIFICO UM"}, {"101", "Dois", "NULL"}, {"102", "NULL", "NULL"}}},
      {"outer join on the left side and an inner join", {},
       "SELECT P.SEQUENCIAL_PEDIDO, M.UF, E.NOME FROM VESKA_VEN.PEDIDO P, VESKA_FIS.EMPRESA M, VESKA_VEN.ENTIDADE E "
       "WHERE M.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND E.ID_ENTIDADE(+) = P.ID_ENTIDADE "
       "AND P.DATA_PEDIDO BETWEEN TRUNC(SYSDATE) - 30 AND TRUNC(SYSDATE) ORDER BY 1",
       {}, {{"100", "MS", "Código Um"}, {"101", "MT", "Dois"}}},
      {"outer join with grouping and analytic sums", {},
       "SELECT TMP.*, DECODE(NOME_INI, NOME_FIM, NOME_INI, 'DIVERSOS') NOME FROM ("
       " SELECT P.CODIGO_EMPRESA, MIN(E.NOME) NOME_INI, MAX(E.NOME) NOME_FIM, COUNT(*) OVER() QUANTIDADE_TOTAL,"
       " SUM(DECODE(SUM(L.PESO),0,0,SUM(L.PESO))) OVER() PESO_TOTAL"
       " FROM VESKA_VEN.PEDIDO P, VESKA_VEN.ENTIDADE E, VESKA_PCP.LOTE_ENTRADA L"
       " WHERE P.ID_ENTIDADE = E.ID_ENTIDADE(+) AND P.SEQUENCIAL_PEDIDO = L.SEQUENCIAL_PEDIDO(+)"
       " GROUP BY P.CODIGO_EMPRESA) TMP ORDER BY CODIGO_EMPRESA",
       {}, {{"1", "Código Um", "Código Um", "2", "43.5", "Código Um"}, {"2", "Dois", "Dois", "2", "43.5", "Dois"}}},
      {"analytic function with PARTITION BY", {},
       "SELECT ID_LOTE_ENTRADA, COUNT(1) OVER(PARTITION BY CODIGO_SIF) QTDE FROM VESKA_PCP.LOTE_ENTRADA "
       "ORDER BY ID_LOTE_ENTRADA",
       {}, {{"1", "2"}, {"2", "2"}, {"3", "2"}, {"4", "2"}}},
      // Set operations.
      {"MINUS", {},
       "select codigo_empresa from veska_fis.empresa minus select codigo_empresa from veska_ven.pedido", {},
       {{"3"}}},
      {"UNION with ORDER BY", {},
       "select uf from veska_fis.empresa where codigo_empresa = 1 union select 'ZZ' from dual order by 1 desc", {},
       {{"ZZ"}, {"MS"}}},
      // Dates.
      {"date formats", {},
       "select to_char(sysdate, 'DD/MM/YYYY'), to_char(sysdate, 'DD-MM-YYYY'), to_char(sysdate, 'HH24:MI'), "
       "to_char(sysdate, 'HH24:MI:SS'), to_char(sysdate, 'YYYY'), to_char(sysdate, 'MM') from dual",
       {}, {{"15/12/2026", "15-12-2026", "10:30", "10:30:00", "2026", "12"}}},
      {"TO_DATE gives a date", {},
       "select to_date('15/12/2026', 'DD-MM-YYYY'), to_date('15/12/2026 08:30', 'DD/MM/YYYY HH24:MI') from dual", {},
       {{"D:2026-12-15 00:00:00", "D:2026-12-15 08:30:00"}}},
      {"date arithmetic in days", {},
       "select trunc(sysdate) - 3, sysdate + 0.125, trunc(sysdate) - to_date('10/12/2026', 'DD/MM/YYYY') from dual",
       {}, {{"D:2026-12-12 00:00:00", "D:2026-12-15 13:30:00", "5"}}},
      {"NVL of a date column is a date", {},
       "select nvl(data_pedido, sysdate) from veska_ven.pedido where sequencial_pedido = 102", {},
       {{"D:2026-12-15 10:30:00"}}},
      {"date column read through an expression-free select", {},
       "select data_pedido from veska_ven.pedido where sequencial_pedido = 101", {}, {{"D:2026-12-14 08:00:00"}}},
      {"BETWEEN dates", {},
       "select sequencial_pedido from veska_ven.pedido where data_pedido between trunc(sysdate) - 7 "
       "and trunc(sysdate) order by 1",
       {}, {{"100"}, {"101"}}},
      {"date compared with a date bind", {},
       "select sequencial_pedido from veska_ven.pedido where data_pedido > :d", {{"d", db::Variant::DateTime(Day(2026, 12, 12))}},
       {{"101"}}},
      {"column DEFAULT SYSDATE", {}, "select criada from veska_ven.entidade where id_entidade = 10", {},
       {{"D:2026-12-15 10:30:00"}}},
      // Numbers and texts.
      {"number formats", {},
       "select to_char(1234.5, 'FM999G990D00', 'NLS_NUMERIC_CHARACTERS='',.'''), to_char(0.5, 'FM990D00'), "
       "to_char(7, '000'), to_char(-12.345, '9990D9'), to_char(1234, '99'), to_char(e.sif) "
       "from veska_fis.empresa e where e.codigo_empresa = 1",
       {}, {{"1.234,50", "0,50", " 007", "  -12,3", "###", "1234"}}},
      {"TO_CHAR of a number matches a text column", {},
       "select l.id_lote_entrada from veska_fis.empresa e, veska_pcp.lote_entrada l "
       "where to_char(e.sif) = l.codigo_sif and e.codigo_empresa = 2 order by 1",
       {}, {{"2"}, {"4"}}},
      {"division of integers", {}, "select 5/2, 10/4*2 from dual", {}, {{"2.5", "5"}}},
      {"rounding", {},
       "select round(2.5), round(-2.5), round(1.005, 2), trunc(-1.7), trunc(1.789, 2), round(1234.567, -2) from dual",
       {}, {{"3", "-3", "1.01", "-1", "1.78", "1200"}}},
      {"MOD, ABS, GREATEST, LEAST", {},
       "select mod(-7, 3), mod(7, 0), abs(-2), greatest(1, 3, 2), least('b', 'a'), greatest(1, null) from dual", {},
       {{"-1", "7", "2", "3", "a", "NULL"}}},
      {"padding", {},
       "select lpad('7', 3, '0'), rpad('ab', 5) || '|', lpad('abcdef', 3), rpad(' ', 2) || '|', lpad(5, 4, '0') "
       "from dual",
       {}, {{"007", "ab   |", "abc", "  |", "0005"}}},
      {"trimming", {},
       "select trim('  x  '), nvl(trim('   '), 'nulo'), ltrim('xxa', 'x'), rtrim('a  ') || '|' from dual", {},
       {{"x", "nulo", "a", "a|"}}},
      {"substrings", {},
       "select substr('abcdef', 0, 2), substr('abcdef', -2), substr('abc', 5), instr('abcabc', 'b', 1, 2), "
       "instr('abc', 'z'), instr('abcabc', 'b', -1) from dual",
       {}, {{"ab", "ef", "NULL", "5", "0", "5"}}},
      {"letters", {},
       "select length('ção'), upper('ção'), lower('AÇÃO'), replace('a-b-c', '-'), replace('aXb', 'X', 'YY') "
       "from dual",
       {}, {{"3", "ÇÃO", "ação", "abc", "aYYb"}}},
      {"double-quoted alias with accents", {},
       "select nome \"Código Entidade\" from veska_ven.entidade where id_entidade = 10", {}, {{"Código Um"}}},
      {"URL without its trailing slash", {},
       "select case when substr(u, length(u), 1) = '/' then substr(u, 1, length(u) - 1) else u end url "
       "from (select 'http://h/api/' u from dual)",
       {}, {{"http://h/api"}}},
      // DML.
      {"DELETE without FROM", {"DELETE VESKA_PCP.LOTE_ENTRADA WHERE CODIGO_SIF = '1234'"},
       "select count(*) from veska_pcp.lote_entrada", {}, {{"2"}}},
      {"INSERT with NEXTVAL and CURRVAL",
       {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values (veska_pcp.sq_numero_caixa.nextval, 'A')",
        "insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values (veska_pcp.sq_numero_caixa.nextval, 'B')"},
       "select id_lote_entrada, codigo_sif, veska_pcp.sq_numero_caixa.currval from veska_pcp.lote_entrada "
       "where id_lote_entrada < 3 order by 2",
       {}, {{"1", "1234", "2"}, {"2", "5678", "2"}, {"1", "A", "2"}, {"2", "B", "2"}}},
      {"scratch list written as text",
       {"INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )",
        "INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , DATA )VALUES ( :CHAVE , :DADOS2 )",
        "INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS3 )"},
       "select numero, data from veska.clausula_in where chave = 0 order by numero",
       {{"CHAVE", 0}, {"DADOS", "100"}, {"DADOS2", "15/12/2026"}, {"DADOS3", "1,5"}},
       {{"1.5", "NULL"}, {"100", "NULL"}, {"NULL", "D:2026-12-15 00:00:00"}}},
      {"IN over the scratch list",
       {"INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( 0 , :N1 )",
        "INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( 0 , :N2 )"},
       "SELECT L.ID_LOTE_ENTRADA FROM VESKA_PCP.LOTE_ENTRADA L WHERE L.SEQUENCIAL_PEDIDO IN "
       "(select numero from veska.clausula_in where chave = 0) ORDER BY 1",
       {{"N1", "101"}, {"N2", "555"}}, {{"3"}, {"4"}}},
      {"UPDATE with a row of values from a subquery",
       {"UPDATE VESKA_VEN.PEDIDO P SET (CODIGO_EMPRESA, VALOR) = (SELECT E.CODIGO_EMPRESA, E.SIF FROM "
        "VESKA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = 2) WHERE P.SEQUENCIAL_PEDIDO = 100"},
       "select codigo_empresa, valor from veska_ven.pedido where sequencial_pedido = 100", {}, {{"2", "5678"}}},
      {"UPDATE binding text into a number column",
       {"update veska_pcp.lote_entrada set tipo_documento = :tipo, numero_documento = :numero where id_lote_entrada = 1"},
       "select tipo_documento, numero_documento from veska_pcp.lote_entrada where id_lote_entrada = 1",
       {{"tipo", "G"}, {"numero", "1234"}}, {{"G", "1234"}}},
      {"session table pickup", {"delete veska_ven.entidade where nome like 'D%'"},
       "select id_entidade from veska_ven.entidade order by id_entidade", {}, {{"10"}, {"12"}}},
      // Statements the system's shared routines run, as they write them.
      {"session parameters", {}, "select * from veska.veska_session where name like '*BDE*%' order by n_value", {},
       {{"*BDE*DEFAULT COMPANY", "5", "1"}, {"*BDE*LANGUAGE", "2", "2"}}},
      {"session parameters removed", {"delete veska.veska_session where name like '*BDE*%'"},
       "select name from veska.veska_session", {}, {{"OUTRO"}}},
      {"configuration column", {}, "SELECT calculo_faturamento FROM VESKA.CONFIG_VESKA", {}, {{"METODO_C"}}},
      {"next box number", {}, "select /*PRG #315*/ veska_pcp.sq_numero_caixa.nextval caixa from dual", {}, {{"1"}}},
      {"next value of a trimmed name", {}, "SELECT VESKA_PCP.SQ_NUMERO_CAIXA.NEXTVAL SEQUENCIAL FROM DUAL", {}, {{"1"}}},
      {"scratch list cleared", {"INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , 5 )",
                                "DELETE VESKA.CLAUSULA_IN WHERE CHAVE = :Chave"},
       "select count(*) from veska.clausula_in", {{"Chave", 33}}, {{"0"}}},
      {"active entity", {}, " select ativa \n   from veska_ven.entidade \n  where id_entidade = :id_entidade ",
       {{"id_entidade", 11.0}}, {{"0"}}},
      {"outside ERP active", {},
       " SELECT 1 \n   FROM VESKA_MAT.INTEGRACAO_API I \n  WHERE UPPER(I.NOME) LIKE '%PROTHEUS%'  \n"
       "    AND I.URL IS NOT NULL ",
       {}, {{"1"}}},
      {"outside ERP procedure", {},
       " SELECT IR.STORED_PROCEDURE \n   FROM VESKA_MAT.INTEGRACAO_RECURSO IR, VESKA_MAT.INTEGRACAO_API IA \n"
       "  WHERE IR.NOME_RECURSO = :NOME_RECURSO \n    AND IR.ID_INTEGRACAO_API = IA.ID_INTEGRACAO_API \n"
       "    AND UPPER(IA.NOME) LIKE '%PROTHEUS%' \n    AND IA.URL IS NOT NULL ",
       {{"NOME_RECURSO", "RECEPCAOPRODUTO"}}, {{"U_RECEPCAO_PRODUTO"}}},
      {"endpoint data", {},
       "SELECT api.id_integracao_api,\n       api.nome,\n       CASE WHEN substr(api.url, length(api.url), 1) = '/' "
       "THEN substr(api.url, 1, length(api.url) - 1) ELSE api.url END url,\n       trim(api.usuario) usuario,\n"
       "       trim(api.senha) senha\n  FROM veska_mat.integracao_api api\n WHERE UPPER(nome) = :nome_api",
       {{"nome_api", "PROTHEUS MATRIZ"}}, {{"1", "Protheus Matriz", "http://erp/api", "usr", "pwd"}}},
      {"integration resource", {},
       "select id_integracao_recurso,\n       nome_recurso\n  from veska_mat.integracao_recurso r\n"
       " where upper(r.nome_recurso) = upper( :nome_recurso )\n"
       "   and upper(r.stored_procedure) like '%' || upper(:stored_procedure) || '%'\n   and rownum <= 1",
       {{"nome_recurso", "recepcaoproduto"}, {"stored_procedure", "recepcao"}}, {{"7", "RECEPCAOPRODUTO"}}},
      {"criteria rows without a row", {},
       "select  rpad(' ',2) conector, \n           rpad(' ',30) campo,\n           rpad(' ',15) operador,\n"
       "           rpad(' ',40) valor1,\n           rpad(' ',40) valor2\n    from dual\nwhere 1 = 0", {}, {}},
      {"lookup dialog wrapper with its markers", {},
       "SELECT * FROM (\nselect id_entidade, nome \"Nome\" from veska_ven.entidade where ativa is not null\n)\n"
       "/* Clausula WHERE */\nWHERE \"Nome\" LIKE 'D%'\n/* Clausula ORDER BY */\nORDER BY \"Nome\"",
       {}, {{"11", "Dois"}}},
  };
  return cases;
}

class Corpus : public DialectFixture {};

TEST_F(Corpus, EveryStatementGivesOraclesRows) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Each case on a fresh database.
    session_ = db::Session::Open(":memory:", dialect_, "tester");
    Build(S());
    try {
      for (const std::string& sql : c.before) S().Execute(sql, c.params);
      EXPECT_EQ(Query(S(), c.sql, c.params), c.expected) << c.sql << "\n=> " << dialect_->Translate(c.sql)->sql;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.sql << "\n=> " << e.what();
    }
  }
}

}  // namespace
}  // namespace dialect_test
