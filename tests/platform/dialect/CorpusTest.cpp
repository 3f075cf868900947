// The corpus: statements in the ERP's dialect, each run on a fresh fixture database, with the rows
// Oracle returns for them.
#include "DialectFixture.h"

namespace dialect_test {
namespace {

// One corpus entry: statements to run first, the query under test, the binds both share, and the
// rows it must return. The entries in Cases() are filled by position, so a field added, removed or
// moved here shifts the meaning of the values in the table; a new field is least disruptive at the
// end, where entries that leave it out get an empty value.
struct Case {
  // Reaches the output only through SCOPED_TRACE, which makes it the quickest way to find the
  // entry behind a failure. Nothing checks that names are unique, so two entries with the same
  // name can be told apart only by their SQL. The pointer refers to a string literal, so there is
  // nothing to free.
  const char* name;
  std::vector<std::string> before;  // statements run first (DML of the case)
  // Runs once, after `before`, and is the only statement whose rows are compared. Small
  // differences in its text carry the point of a case: with `e.ativa(+) = 1` the condition belongs
  // to the join, so orders 100, 101 and 102 all stay and only 100 keeps its name, while with
  // `e.ativa = 1` it filters the joined rows and leaves 100 alone.
  std::string sql;
  // Keys are written without the colon, as in "1" for `:1`, and match the statement in any letter
  // case: the key "e" serves both `:e` and `:E`. The type of the value is part of some cases. Text
  // "1,5" bound into a NUMBER column must read back as 1.5, text "15/12/2026" bound into a DATE
  // column as a date, and an empty text must act as NULL, so that `nvl(:x, 'vazio')` gives vazio.
  db::ParamValues params;
  // Cells are texts in select order. A NULL is written "NULL", a date starts with "D:" and carries
  // its time, and a number drops trailing zeros, so 5/2 is "2.5" and 10/4*2 is "5". The prefix
  // lets a case prove that a result is still a date and not a text that looks like one. An empty
  // list means that the query must return no rows, as in the case with `where 1 = 0`.
  Rows expected;
};

// The expected rows rest on the fixture's data and on its fixed clock, 2026-12-15 10:30:00, so a
// change to either one changes answers here. Some entries give different rows when steps run in
// another order. With `rownum <= 2 ... order by sequencial_pedido desc`, orders 100 and 101 are
// picked first and then sorted to 101, 100; sorting before picking would give 102, 101.
const std::vector<Case>& Cases() {
  // Built on the first call and kept until the program ends, so it does not depend on the order in
  // which other files set up their globals. The list initialisation copies the entries into the
  // vector, which means Case has to stay copyable. Being const, the table cannot be changed by one
  // case in a way that reaches the next.
  static const std::vector<Case> cases = {
      // Pseudo-columns, DUAL, the session.
      {"sysdate", {}, "select sysdate from dual", {}, {{"D:2026-12-15 10:30:00"}}},
      {"server time", {}, "SELECT SYSDATE \"Data\" FROM DUAL", {}, {{"D:2026-12-15 10:30:00"}}},
      {"user", {}, "select user \"USER\" from dual", {}, {{"TESTER"}}},
      {"dual alias", {}, "select d.dummy from dual d", {}, {{"X"}}},
      {"package function without parentheses",
       {},
       "select VESKA.PKG_VESKA.Get_Empresa EMPRESA from dual",
       {},
       {{"1"}}},
      {"permission flags",
       {},
       "SELECT NVL(veska.pkg_veska.get_NO_INSERT,0) NO_INSERT, NVL(veska.pkg_veska.get_NO_INSERT,0) X from "
       "DUAL",
       {},
       {{"0", "0"}}},
      {"package function in a WHERE",
       {},
       "SELECT RAZAO_SOCIAL FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = VESKA.PKG_VESKA.GET_EMPRESA",
       {},
       {{"FRIGORIFICO UM"}}},
      {"function with arguments in a concatenation",
       {},
       "SELECT SUBSTR(VESKA_FRO.DESCRICAO_EQUIPAMENTO(5),1,100)||' PLACA: '||'ABC1234' MEIO_TRANSPORTE FROM "
       "DUAL",
       {},
       {{"EQ5 PLACA: ABC1234"}}},
      // Names in any letter case; binds.
      {"lower-case schema",
       {},
       "select RAZAO_SOCIAL NOME from veska_fis.empresa WHERE Codigo_Empresa=:empresa",
       {{"empresa", 2.0}},
       {{"FRIGORIFICO DOIS"}}},
      {"number bound as text",
       {},
       "SELECT ATIVA FROM VESKA_VEN.ENTIDADE WHERE ID_ENTIDADE = :1",
       {{"1", "10"}},
       {{"1"}}},
      {"three-part column name",
       {},
       "select veska_fis.empresa.razao_social from veska_fis.empresa where veska_fis.empresa.codigo_empresa "
       "= 1",
       {},
       {{"FRIGORIFICO UM"}}},
      {"repeated parameter",
       {},
       "select count(*) from veska_fis.empresa where codigo_empresa = :e or codigo_empresa + 1 = :E",
       {{"e", 2}},
       {{"2"}}},
      {"program comments anywhere",
       {},
       "SELECT /*PRG# 6304*/ COUNT(*) /* x */ FROM /*PRG#315*/ VESKA_FIS.EMPRESA E -- fim\n WHERE /* y */ "
       "E.UF = 'MT'",
       {},
       {{"1"}}},
      {"view through the dialect",
       {},
       "select nome from veska_ven.v_pedido order by sequencial_pedido",
       {},
       {{"Código Um"}, {"Dois"}, {"NULL"}}},
      // NULL rules.
      {"empty literal is NULL", {}, "select count(*) from dual where '' is null", {}, {{"1"}}},
      {"empty bind is NULL", {}, "select nvl(:x, 'vazio') from dual", {{"x", ""}}, {{"vazio"}}},
      {"empty text stored as NULL",
       {},
       "select count(*) from veska_ven.entidade where nome is null",
       {},
       {{"1"}}},
      {"concatenation ignores NULL",
       {},
       "select nome || '-' || ativa from veska_ven.entidade order by id_entidade",
       {},
       {{"Código Um-1"}, {"Dois-0"}, {"-"}}},
      {"concatenation of NULLs is NULL", {}, "select null || null from dual", {}, {{"NULL"}}},
      {"concatenation has the precedence of +",
       {},
       "select 1 + 2 || 'x', 'a' || 2 * 3 from dual",
       {},
       {{"3x", "a6"}}},
      {"NULLs last ascending",
       {},
       "select nome from veska_ven.entidade order by nome",
       {},
       {{"Código Um"}, {"Dois"}, {"NULL"}}},
      {"NULLs first descending",
       {},
       "select nome from veska_ven.entidade order by nome desc",
       {},
       {{"NULL"}, {"Dois"}, {"Código Um"}}},
      {"LIKE is case-sensitive",
       {},
       "select (select count(*) from veska_fis.empresa where razao_social like '%frig%'), "
       "(select count(*) from veska_fis.empresa where razao_social like '%FRIG%') from dual",
       {},
       {{"0", "2"}}},
      {"DECODE matches NULL with NULL",
       {},
       "select decode(ativa, null, 'N', 1, 'S', 'X') from veska_ven.entidade order by id_entidade",
       {},
       {{"S"}, {"X"}, {"N"}}},
      {"DECODE with an empty bind",
       {},
       "select count(*) from veska_fis.empresa where uf = decode(:uf, '', uf, :uf)",
       {{"uf", ""}},
       {{"3"}}},
      {"CASE",
       {},
       "select case when ativa = 1 then 'A' when ativa = 0 then 'I' else '?' end from veska_ven.entidade "
       "order by id_entidade",
       {},
       {{"A"}, {"I"}, {"?"}}},
      // ROWNUM.
      {"ROWNUM before ORDER BY",
       {},
       "select sequencial_pedido from veska_ven.pedido where rownum <= 2 order by sequencial_pedido desc",
       {},
       {{"101"}, {"100"}}},
      {"ROWNUM = 1 with a condition",
       {},
       "select razao_social from veska_fis.empresa where codigo_empresa > 1 and rownum = 1",
       {},
       {{"FRIGORIFICO DOIS"}}},
      {"ROWNUM < bind",
       {},
       "select codigo_empresa from veska_fis.empresa where rownum < :n",
       {{"n", 3}},
       {{"1"}, {"2"}}},
      {"ROWNUM in the select list numbers before the sort",
       {},
       "select rownum, codigo_empresa from veska_fis.empresa order by codigo_empresa desc",
       {},
       {{"3", "3"}, {"2", "2"}, {"1", "1"}}},
      {"ROWNUM over an ordered subquery",
       {},
       "select rownum - 1 indice, t.* from (select codigo_empresa from veska_fis.empresa "
       "order by codigo_empresa desc) t",
       {},
       {{"0", "3"}, {"1", "2"}, {"2", "1"}}},
      // (+) outer joins.
      {"outer join with a missing right row",
       {},
       "select p.sequencial_pedido, e.nome from veska_ven.pedido p, veska_ven.entidade e "
       "where p.id_entidade = e.id_entidade(+) order by 1",
       {},
       {{"100", "Código Um"}, {"101", "Dois"}, {"102", "NULL"}}},
      {"condition on the outer table goes into the join",
       {},
       "select p.sequencial_pedido, e.nome from veska_ven.pedido p, veska_ven.entidade e "
       "where p.id_entidade = e.id_entidade(+) and e.ativa(+) = 1 order by 1",
       {},
       {{"100", "Código Um"}, {"101", "NULL"}, {"102", "NULL"}}},
      {"condition without (+) filters the joined rows",
       {},
       "select p.sequencial_pedido from veska_ven.pedido p, veska_ven.entidade e "
       "where p.id_entidade = e.id_entidade(+) and e.ativa = 1",
       {},
       {{"100"}}},
      {"chain of outer joins in any FROM order",
       {},
       "select p.sequencial_pedido, e.nome, m.razao_social "
       "from veska_fis.empresa m, veska_ven.entidade e, veska_ven.pedido p "
       "where e.ativa = m.codigo_empresa(+) and p.id_entidade = e.id_entidade (+) order by "
       "p.sequencial_pedido",
       {},
       {{"100", "Código Um", "FRIGORIFICO UM"}, {"101", "Dois", "NULL"}, {"102", "NULL", "NULL"}}},
      {"outer join on the left side and an inner join",
       {},
       "SELECT P.SEQUENCIAL_PEDIDO, M.UF, E.NOME FROM VESKA_VEN.PEDIDO P, VESKA_FIS.EMPRESA M, "
       "VESKA_VEN.ENTIDADE E "
       "WHERE M.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND E.ID_ENTIDADE(+) = P.ID_ENTIDADE "
       "AND P.DATA_PEDIDO BETWEEN TRUNC(SYSDATE) - 30 AND TRUNC(SYSDATE) ORDER BY 1",
       {},
       {{"100", "MS", "Código Um"}, {"101", "MT", "Dois"}}},
      {"outer join with grouping and analytic sums",
       {},
       "SELECT TMP.*, DECODE(NOME_INI, NOME_FIM, NOME_INI, 'DIVERSOS') NOME FROM ("
       " SELECT P.CODIGO_EMPRESA, MIN(E.NOME) NOME_INI, MAX(E.NOME) NOME_FIM, COUNT(*) OVER() "
       "QUANTIDADE_TOTAL,"
       " SUM(DECODE(SUM(L.PESO),0,0,SUM(L.PESO))) OVER() PESO_TOTAL"
       " FROM VESKA_VEN.PEDIDO P, VESKA_VEN.ENTIDADE E, VESKA_PCP.LOTE_ENTRADA L"
       " WHERE P.ID_ENTIDADE = E.ID_ENTIDADE(+) AND P.SEQUENCIAL_PEDIDO = L.SEQUENCIAL_PEDIDO(+)"
       " GROUP BY P.CODIGO_EMPRESA) TMP ORDER BY CODIGO_EMPRESA",
       {},
       {{"1", "Código Um", "Código Um", "2", "43.5", "Código Um"},
        {"2", "Dois", "Dois", "2", "43.5", "Dois"}}},
      {"analytic function with PARTITION BY",
       {},
       "SELECT ID_LOTE_ENTRADA, COUNT(1) OVER(PARTITION BY CODIGO_SIF) QTDE FROM VESKA_PCP.LOTE_ENTRADA "
       "ORDER BY ID_LOTE_ENTRADA",
       {},
       {{"1", "2"}, {"2", "2"}, {"3", "2"}, {"4", "2"}}},
      // Set operations.
      {"MINUS",
       {},
       "select codigo_empresa from veska_fis.empresa minus select codigo_empresa from veska_ven.pedido",
       {},
       {{"3"}}},
      {"UNION with ORDER BY",
       {},
       "select uf from veska_fis.empresa where codigo_empresa = 1 union select 'ZZ' from dual order by 1 "
       "desc",
       {},
       {{"ZZ"}, {"MS"}}},
      // Dates.
      {"date formats",
       {},
       "select to_char(sysdate, 'DD/MM/YYYY'), to_char(sysdate, 'DD-MM-YYYY'), to_char(sysdate, 'HH24:MI'), "
       "to_char(sysdate, 'HH24:MI:SS'), to_char(sysdate, 'YYYY'), to_char(sysdate, 'MM') from dual",
       {},
       {{"15/12/2026", "15-12-2026", "10:30", "10:30:00", "2026", "12"}}},
      {"TO_DATE gives a date",
       {},
       "select to_date('15/12/2026', 'DD-MM-YYYY'), to_date('15/12/2026 08:30', 'DD/MM/YYYY HH24:MI') from "
       "dual",
       {},
       {{"D:2026-12-15 00:00:00", "D:2026-12-15 08:30:00"}}},
      {"date arithmetic in days",
       {},
       "select trunc(sysdate) - 3, sysdate + 0.125, trunc(sysdate) - to_date('10/12/2026', 'DD/MM/YYYY') "
       "from dual",
       {},
       {{"D:2026-12-12 00:00:00", "D:2026-12-15 13:30:00", "5"}}},
      {"NVL of a date column is a date",
       {},
       "select nvl(data_pedido, sysdate) from veska_ven.pedido where sequencial_pedido = 102",
       {},
       {{"D:2026-12-15 10:30:00"}}},
      {"date column read through an expression-free select",
       {},
       "select data_pedido from veska_ven.pedido where sequencial_pedido = 101",
       {},
       {{"D:2026-12-14 08:00:00"}}},
      {"BETWEEN dates",
       {},
       "select sequencial_pedido from veska_ven.pedido where data_pedido between trunc(sysdate) - 7 "
       "and trunc(sysdate) order by 1",
       {},
       {{"100"}, {"101"}}},
      {"date compared with a date bind",
       {},
       "select sequencial_pedido from veska_ven.pedido where data_pedido > :d",
       {{"d", db::Variant::DateTime(Day(2026, 12, 12))}},
       {{"101"}}},
      {"column DEFAULT SYSDATE",
       {},
       "select criada from veska_ven.entidade where id_entidade = 10",
       {},
       {{"D:2026-12-15 10:30:00"}}},
      // Numbers and texts.
      {"number formats",
       {},
       "select to_char(1234.5, 'FM999G990D00', 'NLS_NUMERIC_CHARACTERS='',.'''), to_char(0.5, 'FM990D00'), "
       "to_char(7, '000'), to_char(-12.345, '9990D9'), to_char(1234, '99'), to_char(e.sif) "
       "from veska_fis.empresa e where e.codigo_empresa = 1",
       {},
       {{"1.234,50", "0,50", " 007", "  -12,3", "###", "1234"}}},
      {"TO_CHAR of a number matches a text column",
       {},
       "select l.id_lote_entrada from veska_fis.empresa e, veska_pcp.lote_entrada l "
       "where to_char(e.sif) = l.codigo_sif and e.codigo_empresa = 2 order by 1",
       {},
       {{"2"}, {"4"}}},
      {"division of integers", {}, "select 5/2, 10/4*2 from dual", {}, {{"2.5", "5"}}},
      {"rounding",
       {},
       "select round(2.5), round(-2.5), round(1.005, 2), trunc(-1.7), trunc(1.789, 2), round(1234.567, -2) "
       "from dual",
       {},
       {{"3", "-3", "1.01", "-1", "1.78", "1200"}}},
      {"MOD, ABS, GREATEST, LEAST",
       {},
       "select mod(-7, 3), mod(7, 0), abs(-2), greatest(1, 3, 2), least('b', 'a'), greatest(1, null) from "
       "dual",
       {},
       {{"-1", "7", "2", "3", "a", "NULL"}}},
      {"padding",
       {},
       "select lpad('7', 3, '0'), rpad('ab', 5) || '|', lpad('abcdef', 3), rpad(' ', 2) || '|', lpad(5, 4, "
       "'0') "
       "from dual",
       {},
       {{"007", "ab   |", "abc", "  |", "0005"}}},
      {"trimming",
       {},
       "select trim('  x  '), nvl(trim('   '), 'nulo'), ltrim('xxa', 'x'), rtrim('a  ') || '|' from dual",
       {},
       {{"x", "nulo", "a", "a|"}}},
      {"substrings",
       {},
       "select substr('abcdef', 0, 2), substr('abcdef', -2), substr('abc', 5), instr('abcabc', 'b', 1, 2), "
       "instr('abc', 'z'), instr('abcabc', 'b', -1) from dual",
       {},
       {{"ab", "ef", "NULL", "5", "0", "5"}}},
      {"letters",
       {},
       "select length('ção'), upper('ção'), lower('AÇÃO'), replace('a-b-c', '-'), replace('aXb', 'X', 'YY') "
       "from dual",
       {},
       {{"3", "ÇÃO", "ação", "abc", "aYYb"}}},
      {"character codes",
       {},
       "select chr(65), chr(233), chr(8364), chr(55296), ascii('A'), ascii('é'), ascii('€x'), ascii('😀') "
       "from dual",
       {},
       {{"A", "é", "€", "?", "65", "233", "8364", "55357"}}},
      {"double-quoted alias with accents",
       {},
       "select nome \"Código Entidade\" from veska_ven.entidade where id_entidade = 10",
       {},
       {{"Código Um"}}},
      {"URL without its trailing slash",
       {},
       "select case when substr(u, length(u), 1) = '/' then substr(u, 1, length(u) - 1) else u end url "
       "from (select 'http://h/api/' u from dual)",
       {},
       {{"http://h/api"}}},
      // DML.
      {"DELETE without FROM",
       {"DELETE VESKA_PCP.LOTE_ENTRADA WHERE CODIGO_SIF = '1234'"},
       "select count(*) from veska_pcp.lote_entrada",
       {},
       {{"2"}}},
      {"INSERT with NEXTVAL and CURRVAL",
       {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values "
        "(veska_pcp.sq_numero_caixa.nextval, 'A')",
        "insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values "
        "(veska_pcp.sq_numero_caixa.nextval, 'B')"},
       "select v.id_lote_entrada, v.codigo_sif, veska_pcp.sq_numero_caixa.currval from (select "
       "id_lote_entrada, codigo_sif from veska_pcp.lote_entrada where id_lote_entrada < 3 order by 2) v",
       {},
       {{"1", "1234", "2"}, {"2", "5678", "2"}, {"1", "A", "2"}, {"2", "B", "2"}}},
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
       {{"N1", "101"}, {"N2", "555"}},
       {{"3"}, {"4"}}},
      {"UPDATE with a row of values from a subquery",
       {"UPDATE VESKA_VEN.PEDIDO P SET (CODIGO_EMPRESA, VALOR) = (SELECT E.CODIGO_EMPRESA, E.SIF FROM "
        "VESKA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = 2) WHERE P.SEQUENCIAL_PEDIDO = 100"},
       "select codigo_empresa, valor from veska_ven.pedido where sequencial_pedido = 100",
       {},
       {{"2", "5678"}}},
      {"UPDATE binding text into a number column",
       {"update veska_pcp.lote_entrada set tipo_documento = :tipo, numero_documento = :numero where "
        "id_lote_entrada = 1"},
       "select tipo_documento, numero_documento from veska_pcp.lote_entrada where id_lote_entrada = 1",
       {{"tipo", "G"}, {"numero", "1234"}},
       {{"G", "1234"}}},
      {"columns added by a list",
       {"ALTER TABLE VESKA_PCP.LOTE_ENTRADA ADD (ID_ITEM NUMBER(10), LIDO NUMBER(1) DEFAULT 0)",
        "update veska_pcp.lote_entrada set id_item = 9 where id_lote_entrada = 2"},
       "select id_lote_entrada, lido from veska_pcp.lote_entrada where id_item = 9",
       {},
       {{"2", "0"}}},
      {"session table pickup",
       {"delete veska_ven.entidade where nome like 'D%'"},
       "select id_entidade from veska_ven.entidade order by id_entidade",
       {},
       {{"10"}, {"12"}}},
      // Statements the system's shared routines run, as they write them.
      {"session parameters",
       {},
       "select * from veska.veska_session where name like '*BDE*%' order by n_value",
       {},
       {{"*BDE*DEFAULT COMPANY", "5", "1"}, {"*BDE*LANGUAGE", "2", "2"}}},
      {"session parameters removed",
       {"delete veska.veska_session where name like '*BDE*%'"},
       "select name from veska.veska_session",
       {},
       {{"OUTRO"}}},
      {"configuration column", {}, "SELECT calculo_faturamento FROM VESKA.CONFIG_VESKA", {}, {{"METODO_C"}}},
      {"next box number",
       {},
       "select /*PRG #315*/ veska_pcp.sq_numero_caixa.nextval caixa from dual",
       {},
       {{"1"}}},
      {"next value of a trimmed name",
       {},
       "SELECT VESKA_PCP.SQ_NUMERO_CAIXA.NEXTVAL SEQUENCIAL FROM DUAL",
       {},
       {{"1"}}},
      {"scratch list cleared",
       {"INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , 5 )",
        "DELETE VESKA.CLAUSULA_IN WHERE CHAVE = :Chave"},
       "select count(*) from veska.clausula_in",
       {{"Chave", 33}},
       {{"0"}}},
      {"active entity",
       {},
       " select ativa \n   from veska_ven.entidade \n  where id_entidade = :id_entidade ",
       {{"id_entidade", 11.0}},
       {{"0"}}},
      {"outside ERP active",
       {},
       " SELECT 1 \n   FROM VESKA_MAT.INTEGRACAO_API I \n  WHERE UPPER(I.NOME) LIKE '%PROTHEUS%'  \n"
       "    AND I.URL IS NOT NULL ",
       {},
       {{"1"}}},
      {"outside ERP procedure",
       {},
       " SELECT IR.STORED_PROCEDURE \n   FROM VESKA_MAT.INTEGRACAO_RECURSO IR, VESKA_MAT.INTEGRACAO_API IA \n"
       "  WHERE IR.NOME_RECURSO = :NOME_RECURSO \n    AND IR.ID_INTEGRACAO_API = IA.ID_INTEGRACAO_API \n"
       "    AND UPPER(IA.NOME) LIKE '%PROTHEUS%' \n    AND IA.URL IS NOT NULL ",
       {{"NOME_RECURSO", "RECEPCAOPRODUTO"}},
       {{"U_RECEPCAO_PRODUTO"}}},
      {"endpoint data",
       {},
       "SELECT api.id_integracao_api,\n       api.nome,\n       CASE WHEN substr(api.url, length(api.url), "
       "1) = '/' "
       "THEN substr(api.url, 1, length(api.url) - 1) ELSE api.url END url,\n       trim(api.usuario) "
       "usuario,\n"
       "       trim(api.senha) senha\n  FROM veska_mat.integracao_api api\n WHERE UPPER(nome) = :nome_api",
       {{"nome_api", "PROTHEUS MATRIZ"}},
       {{"1", "Protheus Matriz", "http://erp/api", "usr", "pwd"}}},
      {"integration resource",
       {},
       "select id_integracao_recurso,\n       nome_recurso\n  from veska_mat.integracao_recurso r\n"
       " where upper(r.nome_recurso) = upper( :nome_recurso )\n"
       "   and upper(r.stored_procedure) like '%' || upper(:stored_procedure) || '%'\n   and rownum <= 1",
       {{"nome_recurso", "recepcaoproduto"}, {"stored_procedure", "recepcao"}},
       {{"7", "RECEPCAOPRODUTO"}}},
      {"criteria rows without a row",
       {},
       "select  rpad(' ',2) conector, \n           rpad(' ',30) campo,\n           rpad(' ',15) operador,\n"
       "           rpad(' ',40) valor1,\n           rpad(' ',40) valor2\n    from dual\nwhere 1 = 0",
       {},
       {}},
      {"lookup dialog wrapper with its markers",
       {},
       "SELECT * FROM (\nselect id_entidade, nome \"Nome\" from veska_ven.entidade where ativa is not "
       "null\n)\n"
       "/* Clausula WHERE */\nWHERE \"Nome\" LIKE 'D%'\n/* Clausula ORDER BY */\nORDER BY \"Nome\"",
       {},
       {{"11", "Dois"}}},
      {"lookup over a statement with its row id",
       {},
       "SELECT * FROM (\nselect o.rowid, o.nome from veska_ven.entidade o where id_entidade = 11\n)\n"
       "/* Clausula WHERE */\n/* Clausula ORDER BY */",
       {},
       {{"2", "Dois"}}},
      // More shapes of the system's queries.
      {"EXISTS and a scalar subquery",
       {},
       "SELECT E.NOME, (SELECT MAX(P.SEQUENCIAL_PEDIDO) FROM VESKA_VEN.PEDIDO P WHERE P.ID_ENTIDADE = "
       "E.ID_ENTIDADE) "
       "ULTIMO FROM VESKA_VEN.ENTIDADE E WHERE EXISTS (SELECT 1 FROM VESKA_VEN.PEDIDO X "
       "WHERE X.ID_ENTIDADE = E.ID_ENTIDADE) ORDER BY 1",
       {},
       {{"Código Um", "100"}, {"Dois", "101"}}},
      {"padded code LIKE a bind",
       {},
       "SELECT ID_LOTE_ENTRADA FROM VESKA_PCP.LOTE_ENTRADA WHERE LPAD(TRIM(CODIGO_SIF), 13, '0') LIKE "
       ":CODIGO_BARRA",
       {{"CODIGO_BARRA", "000000000567%"}},
       {{"2"}, {"4"}}},
      {"LIKE with ESCAPE, IN and NOT IN lists",
       {},
       "select count(*) from veska_fis.empresa where razao_social not like '%\\_%' escape '\\' "
       "and uf in ('MS', 'MT') and codigo_empresa not in (3)",
       {},
       {{"2"}}},
      {"DISTINCT, COUNT(DISTINCT) and HAVING",
       {},
       "select codigo_sif, count(distinct sequencial_pedido) pedidos from veska_pcp.lote_entrada "
       "group by codigo_sif having count(*) > 1 order by codigo_sif",
       {},
       {{"1234", "2"}, {"5678", "2"}}},
      {"outer join to a derived table",
       {},
       "SELECT P.SEQUENCIAL_PEDIDO, T.PESO FROM VESKA_VEN.PEDIDO P, (SELECT SEQUENCIAL_PEDIDO, SUM(PESO) "
       "PESO "
       "FROM VESKA_PCP.LOTE_ENTRADA WHERE CODIGO_SIF = '1234' GROUP BY SEQUENCIAL_PEDIDO) T "
       "WHERE P.SEQUENCIAL_PEDIDO = T.SEQUENCIAL_PEDIDO(+) ORDER BY 1",
       {},
       {{"100", "10.5"}, {"101", "5"}, {"102", "NULL"}}},
      {"INSERT ... SELECT with a sequence",
       {"INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF) SELECT "
        "VESKA_PCP.SQ_NUMERO_CAIXA.NEXTVAL + 100, "
        "UF FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA < 3"},
       "select id_lote_entrada, codigo_sif from veska_pcp.lote_entrada where id_lote_entrada > 100 order by "
       "1",
       {},
       {{"101", "MS"}, {"102", "MT"}}},
      // A field-layout label: the generated formatting around the layout's own query.
      {"label formatting query",
       {},
       "SELECT RPAD(TRIM(TO_CHAR(\"PESO\", 'FM990D000', 'NLS_NUMERIC_CHARACTERS='',.''')), 10) AS X1, \r"
       " RPAD(TO_CHAR(\"DATA_IMPRESSA\" , 'DD/MM/YYYY'), 12) AS X1, \r TRIM('LOTE') AS X2, \r"
       " \"NOME\" AS X2, \r TRIM( TO_CHAR(\"ID_LOTE_ENTRADA\", '00000000', 'NLS_NUMERIC_CHARACTERS='',.''')) "
       "AS X3"
       "   FROM (SELECT LE.ID_LOTE_ENTRADA, LE.PESO, LE.CODIGO_SIF NOME, SYSDATE DATA_IMPRESSA "
       "FROM VESKA_PCP.LOTE_ENTRADA LE WHERE LE.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA)",
       {{"ID_LOTE_ENTRADA", 2.0}},
       {{"20,250    ", "15/12/2026  ", "LOTE", "5678", "00000002"}}},
  };
  // Handing out a reference is sound because the static outlives its callers; the loop in the test
  // can hold a `const Case&` into it without a copy.
  return cases;
}

// Adds nothing to DialectFixture; it gives the tests below a suite name of their own. GoogleTest
// makes a new fixture object for each TEST_F, so the tables that the certificate test creates and
// the sessions that the corpus loop opens do not meet.
class Corpus : public DialectFixture {};

// The whole table runs inside one test, so a test filter selects all cases or none. The checks in
// the loop are the non-fatal kind: a case that fails is recorded and the loop goes on, and one run
// lists the failing cases together. Cases must not rely on what an earlier entry did, because the
// session is replaced at the top of the loop.
TEST_F(Corpus, EveryStatementGivesOraclesRows) {
  for (const Case& c : Cases()) {
    // Adds the case's name to failures reported from here to the end of this pass, including those
    // raised inside helpers. The trace is dropped when the scope closes, so the next case does not
    // inherit it.
    SCOPED_TRACE(c.name);
    // Each case on a fresh database.
    session_ = db::Session::Open(":memory:", dialect_, "tester");
    // Has to follow the new session and precede the `before` statements, which already expect the
    // fixture's tables. Rebuilding also resets sequences: more than one case reads
    // `sq_numero_caixa.nextval` and expects 1, which a database kept from an earlier case would
    // not give. The call stands outside the try, so an exception here ends the whole test instead
    // of counting against one case; without the fixture data no later result would mean anything.
    Build(S());
    // Keeps a statement that is rejected from ending the loop. Without the handler the first
    // exception would leave the test body and the remaining cases would not run. Only exceptions
    // derived from std::exception are caught; another type still ends the test.
    try {
      // Runs in the order listed, which matters where one statement needs the one before it: the
      // case that adds columns by a list sets ID_ITEM in its second statement, after the first has
      // created it. Each statement is given the case's full set of binds, although it may use only
      // some. In the scratch list case the first INSERT uses CHAVE and DADOS and is also handed
      // DADOS2 and DADOS3, so unused names must be accepted.
      for (const std::string& sql : c.before) S().Execute(sql, c.params);
      // Compares the number of rows, their order and the exact text of each cell; column names
      // play no part, which is why the label query may use the alias X1 twice. A query that
      // returns several rows without an ORDER BY, such as the one with `rownum < :n`, therefore
      // also fixes the order in which rows are read. The translation is made a second time for the
      // message, and only on a mismatch, since GoogleTest evaluates the streamed values only when
      // the check fails.
      EXPECT_EQ(Query(S(), c.sql, c.params), c.expected)
          << c.sql << "\n=> " << dialect_->Translate(c.sql)->sql;
    } catch (const std::exception& e) {
      // Records the failure and lets the loop continue with the next case. The SQL printed is the
      // case's query even when the exception came from a `before` statement, so the exception's
      // own text is what tells the two apart. No rows have been compared for a case that ends
      // here.
      ADD_FAILURE() << c.sql << "\n=> " << e.what();
    }
  }
}

}  // namespace
}  // namespace dialect_test

namespace dialect_test {
namespace {

// Joins `n` texts from an array into one, each followed by a line break; it opens no file. The
// break keeps the last word of one line apart from the first of the next, and it gives the dialect
// a statement spread over many lines, as the routines write it. With `n` of 0 the result is empty.
// The caller must pass the real length, because the array carries no end mark.
std::string ReadLines(const char* const* lines, size_t n) {
  std::string s;
  // The conversion to std::string is needed: two plain character pointers cannot be added, so
  // `lines[i] + "\n"` would not compile. The last line gets its break too, so the statement ends
  // with one.
  for (size_t i = 0; i < n; ++i) s += std::string(lines[i]) + "\n";
  return s;
}

// The certificate query of two plants' routines, verbatim: grouped rows per invoice and product
// group, an outer join to the product composition, DECODE over aggregates and analytic totals.
TEST_F(Corpus, CertificateQueryGroupsInvoicesWithTheirComposition) {
  // Order matters: tables come before their rows, and EMPRESA gets its address columns before the
  // UPDATE fills them. INSERTs without a column list follow the column order of the CREATE TABLE
  // above them, while PEDIDO and CLAUSULA_IN, which the fixture already has, name their columns.
  // Invoice 502 belongs to the same order as 500 and differs in its status 'C', so only the
  // SITUACAO condition keeps it out; if it slipped through, its weight of 90 would raise the total
  // from 45 to 135.
  const char* setup[] = {
      "CREATE TABLE VESKA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA NUMBER, NOTA_SAIDA NUMBER, MARCA "
      "VARCHAR2(20), "
      "CODIGO_CLIENTE NUMBER, CODIGO_EMPRESA NUMBER, SEQUENCIAL_ROMANEIO NUMBER, SEQUENCIAL_PEDIDO NUMBER, "
      "SITUACAO CHAR(1), DATA_EMISSAO DATE)",
      "CREATE TABLE VESKA_FIN.CLIENTE (CODIGO_CLIENTE NUMBER, RAZAO_SOCIAL VARCHAR2(60), CIDADE "
      "VARCHAR2(40), "
      "UF CHAR(2), ENDERECO VARCHAR2(60), NUMERO VARCHAR2(10))",
      "ALTER TABLE VESKA_FIS.EMPRESA ADD (ENDERECO VARCHAR2(60), NUMERO VARCHAR2(10), ESTABELECIMENTO_ORIGEM "
      "VARCHAR2(20))",
      "CREATE TABLE VESKA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO NUMBER, CODIGO_VEICULO NUMBER, PLACA_VEICULO "
      "VARCHAR2(8), "
      "DATA_SAIDA DATE, NUMERO_LACRE VARCHAR2(20))",
      "CREATE TABLE VESKA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_NOTA_SAIDA NUMBER, SEQUENCIAL_PRODUTO NUMBER, "
      "QUANTIDADE NUMBER, PESO NUMBER(12,3))",
      "CREATE TABLE VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO NUMBER, CODIGO_PRODUTO NUMBER, "
      "DESCRICAO_CERTIFICADO "
      "VARCHAR2(60), DESCRICAO_FATURAMENTO VARCHAR2(60), ESPECIE_VOLUME VARCHAR2(20), SIF NUMBER)",
      "ALTER TABLE VESKA_VEN.PEDIDO ADD (SEQUENCIAL_ROMANEIO NUMBER)",
      "CREATE TABLE VESKA_VEN.COMPOSICAO_CERTIFICADO (SEQUENCIAL_PRODUTO NUMBER, QUANTIDADE NUMBER, "
      "PERCENTUAL NUMBER, "
      "DESCRICAO VARCHAR2(60))",
      "UPDATE VESKA_FIS.EMPRESA SET ENDERECO = 'RUA A', NUMERO = '10', ESTABELECIMENTO_ORIGEM = 'SIF 1234'",
      "INSERT INTO VESKA_FIN.CLIENTE VALUES (1, 'CLIENTE A', 'SAO PAULO', 'SP', 'AV B', '20')",
      "INSERT INTO VESKA_FIN.CLIENTE VALUES (2, 'CLIENTE B', 'RECIFE', 'PE', 'AV C', '30')",
      "INSERT INTO VESKA_VEN.ROMANEIO VALUES (70, 7, 'ABC1D23', TO_DATE('14/12/2026 14:35', 'DD/MM/YYYY "
      "HH24:MI'), 'L-9')",
      "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO) VALUES (900, 1, "
      "70)",
      "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO) VALUES (901, 1, "
      "70)",
      "INSERT INTO VESKA_MAT.NOTA_SAIDA VALUES (1, 500, NULL, 1, 1, 70, 900, 'G', TRUNC(SYSDATE))",
      "INSERT INTO VESKA_MAT.NOTA_SAIDA VALUES (2, 501, 'M', 2, 1, 70, 901, 'I', TRUNC(SYSDATE))",
      "INSERT INTO VESKA_MAT.NOTA_SAIDA VALUES (3, 502, NULL, 1, 1, 70, 900, 'C', TRUNC(SYSDATE))",
      "INSERT INTO VESKA_VEN.PRODUTO VALUES (1, 11, NULL, 'PROD1 FAT', 'CX', 1234)",
      "INSERT INTO VESKA_VEN.PRODUTO VALUES (2, 22, 'PROD2 CERT', 'PROD2 FAT', 'CX', 1234)",
      "INSERT INTO VESKA_VEN.COMPOSICAO_CERTIFICADO VALUES (1, 2, 50, 'COMP')",
      "INSERT INTO VESKA_VEN.ITEM_SAIDA_PRODUTO VALUES (1, 1, 3, 30)",
      "INSERT INTO VESKA_VEN.ITEM_SAIDA_PRODUTO VALUES (1, 2, 1, 10)",
      "INSERT INTO VESKA_VEN.ITEM_SAIDA_PRODUTO VALUES (2, 2, 2, 20)",
      "INSERT INTO VESKA_VEN.ITEM_SAIDA_PRODUTO VALUES (3, 2, 9, 90)",
      "INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, 900)",
      "INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (0, 901)",
  };
  // Runs on the session the fixture prepared, with no binds. There is no handler here, so a setup
  // statement that fails ends the test at once, before the query could run on partial data.
  for (const char* sql : setup) S().Execute(sql);
  // Neighbouring literals without a comma form one element, so a dropped comma joins two query
  // lines with no break between them. The query refers to tables given with a schema and no alias
  // by their bare name, as in `CLIENTE.RAZAO_SOCIAL` for VESKA_FIN.CLIENTE, so translation has to
  // keep that name usable. It also selects and groups by the same concatenation with different
  // spacing around `||`, which must still count as the same expression.
  const char* lines[] = {
      " SELECT TMP.*",
      "      , DECODE(CONSIGNATARIO_INI, CONSIGNATARIO_FIM, CONSIGNATARIO_INI, 'DIVERSOS') CONSIGNATARIO",
      "      , DECODE(DESTINO_INI, DESTINO_FIM, DESTINO_INI, 'DIVERSOS') DESTINO",
      "      , DECODE(ENDERECO_DESTINO_INI, ENDERECO_DESTINO_FIM, ENDERECO_DESTINO_INI, 'DIVERSOS') "
      "ENDERECO_DESTINO",
      "      , COUNT(1) OVER(PARTITION BY NOTAS) QTDE_ITEM_NOTA",
      " FROM (",
      "       SELECT",
      "              DECODE(C.DESCRICAO,NULL,NVL(PROD.DESCRICAO_CERTIFICADO,PROD.DESCRICAO_FATURAMENTO), "
      "C.DESCRICAO) DESCRICAO",
      "            , PROD.ESPECIE_VOLUME NATUREZA_VOLUME",
      "            , EMPRESA.CIDADE||' - '||EMPRESA.UF PONTO_EMBARQUE",
      "            , EMPRESA.CIDADE",
      "            , EMPRESA.ENDERECO||' '||EMPRESA.NUMERO ENDERECO_ORIGEM",
      "            , EMPRESA.RAZAO_SOCIAL REMETENTE",
      "            , MAX(NVL(NOTA.MARCA, ' ')) MARCA",
      "            , MIN(CLIENTE.RAZAO_SOCIAL) CONSIGNATARIO_INI",
      "            , MAX(CLIENTE.RAZAO_SOCIAL) CONSIGNATARIO_FIM",
      "            , EMPRESA.ESTABELECIMENTO_ORIGEM",
      "            , EMPRESA.RAZAO_SOCIAL EMBARCADOR",
      "            , SUBSTR(VESKA_FRO.DESCRICAO_EQUIPAMENTO(ROMANEIO.CODIGO_VEICULO),1,100)||' PLACA: "
      "'||ROMANEIO.PLACA_VEICULO MEIO_TRANSPORTE",
      "            , ROMANEIO.PLACA_VEICULO",
      "            , MIN(CLIENTE.CIDADE||' - '||CLIENTE.UF) DESTINO_INI",
      "            , MAX(CLIENTE.CIDADE||' - '||CLIENTE.UF) DESTINO_FIM",
      "            , MIN(CLIENTE.ENDERECO||' '||CLIENTE.NUMERO) ENDERECO_DESTINO_INI",
      "            , MAX(CLIENTE.ENDERECO||' '||CLIENTE.NUMERO) ENDERECO_DESTINO_FIM",
      "            , TO_CHAR(ROMANEIO.DATA_SAIDA, 'HH24:MI') HORA_LACRE",
      "            , ROMANEIO.NUMERO_LACRE",
      "            , NOTA.NOTA_SAIDA NOTAS",
      "            , DECODE(NVL(C.QUANTIDADE,0), 0, SUM(ITEM.QUANTIDADE), SUM(ITEM.QUANTIDADE) * "
      "NVL(C.QUANTIDADE,0)) QUANTIDADE",
      "            , DECODE(SUM(ITEM.PESO),0,0,DECODE(NVL(C.PERCENTUAL,0),0, SUM(ITEM.PESO), (SUM(ITEM.PESO) "
      "* NVL(C.PERCENTUAL,0))/100)) PESO",
      "            , COUNT(*) OVER() QUANTIDADE_TOTAL",
      "            , SUM(DECODE(SUM(ITEM.PESO),0,0,DECODE(NVL(C.PERCENTUAL,0),0, SUM(ITEM.PESO), "
      "(SUM(ITEM.PESO) * NVL(C.PERCENTUAL,0))/100))) OVER() PESO_TOTAL",
      "            , NOTA.DATA_EMISSAO",
      "            , PROD.SIF",
      "            , PROD.CODIGO_PRODUTO",
      "            , PED.SEQUENCIAL_PEDIDO",
      "         FROM VESKA_MAT.NOTA_SAIDA NOTA",
      "            , VESKA_FIN.CLIENTE",
      "            , VESKA_FIS.EMPRESA",
      "            , VESKA_VEN.ROMANEIO",
      "            , VESKA_VEN.ITEM_SAIDA_PRODUTO ITEM",
      "            , VESKA_VEN.PRODUTO PROD",
      "            , VESKA_VEN.PEDIDO PED",
      "            , VESKA_VEN.COMPOSICAO_CERTIFICADO C",
      "        WHERE NOTA.CODIGO_CLIENTE = CLIENTE.CODIGO_CLIENTE",
      "          AND NOTA.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA",
      "          AND NOTA.SEQUENCIAL_ROMANEIO = ROMANEIO.SEQUENCIAL_ROMANEIO",
      "          AND NOTA.SEQUENCIAL_NOTA_SAIDA = ITEM.SEQUENCIAL_NOTA_SAIDA",
      "          AND NOTA.SEQUENCIAL_PEDIDO = PED.SEQUENCIAL_PEDIDO",
      "          AND ITEM.SEQUENCIAL_PRODUTO = PROD.SEQUENCIAL_PRODUTO",
      "          AND PED.SEQUENCIAL_ROMANEIO = ROMANEIO.SEQUENCIAL_ROMANEIO",
      "          AND ITEM.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO(+)",
      "          AND PED.SEQUENCIAL_PEDIDO IN (SELECT NUMERO FROM VESKA.CLAUSULA_IN WHERE CHAVE=0)",
      "          AND (NOTA.SITUACAO = 'G' OR NOTA.SITUACAO = 'I')",
      "        GROUP BY PROD.DESCRICAO_CERTIFICADO",
      "               , PROD.DESCRICAO_FATURAMENTO",
      "               , PROD.ESPECIE_VOLUME",
      "               , PROD.CODIGO_PRODUTO",
      "               , EMPRESA.CIDADE||' - '||EMPRESA.UF",
      "               , EMPRESA.CIDADE",
      "               , EMPRESA.ENDERECO||' ' ||EMPRESA.NUMERO",
      "               , EMPRESA.RAZAO_SOCIAL",
      "               , EMPRESA.ESTABELECIMENTO_ORIGEM",
      "               , EMPRESA.RAZAO_SOCIAL",
      "               , ROMANEIO.NUMERO_LACRE",
      "               , ROMANEIO.DATA_SAIDA",
      "               , ROMANEIO.CODIGO_VEICULO",
      "               , ROMANEIO.PLACA_VEICULO",
      "               , NOTA.DATA_EMISSAO",
      "               , NOTA.NOTA_SAIDA",
      "               , PED.SEQUENCIAL_PEDIDO",
      "               , PROD.SIF",
      "               , C.QUANTIDADE",
      "               , C.PERCENTUAL",
      "               , C.DESCRICAO",
      "       ) TMP",
      " ORDER BY NOTAS, CODIGO_PRODUTO",
  };
  // Prepared directly instead of going through the Query helper, because the columns are picked by
  // name below: `TMP.*` brings many that this test does not compare. `std::size` gives the element
  // count only while `lines` is a real array; it would not compile for a pointer.
  auto st = S().Prepare(ReadLines(lines, std::size(lines)));
  // The order here is the order of the cells in the rows collected below, so it must match the
  // expected rows at the end of the test, not the SELECT. A name added here needs a value at the
  // same place in each of those rows. The first two names are also the query's sort keys, which
  // makes the expected rows easy to follow.
  std::vector<std::string> wanted = {"NOTAS",         "CODIGO_PRODUTO",   "DESCRICAO",  "QUANTIDADE",
                                     "PESO",          "QUANTIDADE_TOTAL", "PESO_TOTAL", "QTDE_ITEM_NOTA",
                                     "CONSIGNATARIO", "DESTINO",          "HORA_LACRE", "MEIO_TRANSPORTE",
                                     "MARCA",         "DATA_EMISSAO"};
  // Holds positions in the statement's result, one for each wanted name that was found, in the
  // order of `wanted`.
  std::vector<int> cols;
  // The wanted names form the outer loop, which is what puts the positions in their order. With
  // the loops the other way round, the positions would follow the SELECT: DESCRICAO stands near
  // the start of `TMP.*` and would come before NOTAS, and the cells would no longer line up with
  // the expected rows.
  for (const auto& w : wanted)
    for (int i = 0; i < st->ColumnCount(); ++i)
      if (db::SameName(st->ColumnName(i), w)) {
        // A name that is not found adds nothing, so the list ends up shorter than `wanted`; the
        // check after the loop depends on that.
        cols.push_back(i);
        // Takes the first column of that name and stops. Without it, a name that occurs twice in
        // the result would add two positions, shifting the cells after it and possibly hiding a
        // missing column from the size check.
        break;
      }
  // Fatal on purpose of order: with 14 names wanted and one column missing, the cells after the
  // gap would move one place left and the row comparison would report differences that hide the
  // real cause. Stopping here shows the missing column instead.
  ASSERT_EQ(cols.size(), wanted.size());
  Rows rows;
  // Reads the result one row at a time until Step reports that there are no more. The cells of a
  // row are turned into text before the next Step, so nothing collected in `rows` depends on the
  // statement's current position.
  while (st->Step()) {
    std::vector<std::string> row;
    // Show gives the cells the same text form that the expected rows use, so a date appears with
    // its "D:" prefix and a whole number without decimals.
    for (int i : cols) row.push_back(Show(st->Column(i)));
    // Moving avoids copying the 14 texts. The emptied vector is not used again, because `row` is
    // declared afresh in each pass.
    rows.push_back(std::move(row));
  }
  // The setup stores TRUNC(SYSDATE) as the issue date, so the fixed clock's 10:30 is cut to
  // midnight. The "D:" prefix requires the value to come out of the grouping and the outer SELECT
  // still as a date.
  const std::string day = "D:2026-12-15 00:00:00";
  // Invoice 500 has two products. Product 11 has a composition row with quantity 2 and 50 percent,
  // so 3 becomes 3 * 2 = 6 and 30 becomes 30 * 50 / 100 = 15. Product 22 has none; the outer join
  // gives NULLs and the plain sums 1 and 10 stay. Invoice 501 gives 2 and 20. The analytic totals
  // are taken over the finished groups: 3 rows and 15 + 10 + 20 = 45. The count per invoice is 2
  // for 500 and 1 for 501. A missing MARCA shows as one blank.
  EXPECT_EQ(rows, (Rows{{"500", "11", "COMP", "6", "15", "3", "45", "2", "CLIENTE A", "SAO PAULO - SP",
                         "14:35", "EQ7 PLACA: ABC1D23", " ", day},
                        {"500", "22", "PROD2 CERT", "1", "10", "3", "45", "2", "CLIENTE A", "SAO PAULO - SP",
                         "14:35", "EQ7 PLACA: ABC1D23", " ", day},
                        {"501", "22", "PROD2 CERT", "2", "20", "3", "45", "1", "CLIENTE B", "RECIFE - PE",
                         "14:35", "EQ7 PLACA: ABC1D23", "M", day}}));
}

}  // namespace
}  // namespace dialect_test
