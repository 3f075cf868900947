-- The blocking history of a material (type "B": blocked).
CREATE TABLE VESKA_MAT.HISTORICO_BLOQUEIO_MATERIAL (
  ID_HISTORICO_BLOQUEIO_MATERIAL NUMBER(12) NOT NULL PRIMARY KEY,
  CODIGO_MATERIAL                NUMBER(10) NOT NULL,
  DATA                           DATE,
  TIPO                           VARCHAR2(1)
);
