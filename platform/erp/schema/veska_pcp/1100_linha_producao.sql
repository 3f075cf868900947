-- Production lines: the factory code printed after box numbers and the line's company.
CREATE TABLE VESKA_PCP.LINHA_PRODUCAO (
  ID_LINHA_PRODUCAO NUMBER(10) NOT NULL PRIMARY KEY,
  DESCRICAO         VARCHAR2(60),
  CODIGO_FABRICA    VARCHAR2(10),
  CODIGO_EMPRESA    NUMBER(5)
);
