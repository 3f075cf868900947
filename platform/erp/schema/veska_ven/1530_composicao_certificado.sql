-- How a product is shown on the certificate: descriptions of its own, each with a quantity factor
-- and a percentage of its weight (a product may have several entries).
CREATE TABLE VESKA_VEN.COMPOSICAO_CERTIFICADO (
  SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
  DESCRICAO          VARCHAR2(120),
  QUANTIDADE         NUMBER(15,3),
  PERCENTUAL         NUMBER(7,3)
);
-- The items typed in the stand-alone certificate window.
CREATE TABLE VESKA_VEN.TEMP_CERTIFICADO_AVULSA (
  SEQUENCIAL_ITEM    NUMBER(10) NOT NULL PRIMARY KEY,
  SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,
  PESO               NUMBER(15,3),
  VOLUME             NUMBER(15,3),
  NATUREZA           VARCHAR2(30)
);
