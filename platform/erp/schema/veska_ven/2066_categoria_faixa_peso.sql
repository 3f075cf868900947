-- Weight ranges of a reception category: a weight gives the product.
CREATE TABLE VESKA_VEN.CATEGORIA_RECEPCAO_FAIXA_PESO (
  ID_CATEGORIA_FAIXA_PESO          NUMBER(10) NOT NULL PRIMARY KEY,
  ID_CATEGORIA_RECEPCAO_PRODUTO    NUMBER(10) NOT NULL,
  SEQUENCIAL_PRODUTO               NUMBER(10) NOT NULL,
  PESO_DE                          NUMBER(15,3),
  PESO_ATE                         NUMBER(15,3)
);
