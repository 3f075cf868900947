-- The clients invoiced: name, town, state, address and tax number.
CREATE TABLE VESKA_FIN.CLIENTE (
  CODIGO_CLIENTE NUMBER(10) NOT NULL PRIMARY KEY,
  RAZAO_SOCIAL   VARCHAR2(100),
  CIDADE         VARCHAR2(60),
  UF             VARCHAR2(2),
  ENDERECO       VARCHAR2(100),
  NUMERO         VARCHAR2(10),
  CGC            VARCHAR2(18)
);
