-- The company an EAN of a product is used by.
ALTER TABLE VESKA_VEN.PRODUTO_EAN ADD CODIGO_EMPRESA NUMBER(5);
