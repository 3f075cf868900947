-- The stock rows of a material per warehouse, with their active flag.
CREATE TABLE VESKA_MAT.ESTOQUE (
  CODIGO_MATERIAL     NUMBER(10) NOT NULL,
  CODIGO_ALMOXARIFADO NUMBER(5) NOT NULL,
  ATIVO               NUMBER(1) DEFAULT 1
);
