-- The components of a composed product with their share of its weight.
CREATE TABLE VESKA_VEN.COMPOSICAO (
  SEQUENCIAL_PRODUTO            NUMBER(10) NOT NULL,
  SEQUENCIAL_PRODUTO_COMPOSICAO NUMBER(10) NOT NULL,
  CODIGO_ALMOXARIFADO           NUMBER(5),
  QUANTIDADE                    NUMBER(15,3),
  BAIXA_ESTOQUE                 NUMBER(1) DEFAULT 0,
  PERCENTUAL_PESO               NUMBER(7,3)
);
