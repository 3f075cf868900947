-- The material a product is stocked as.
ALTER TABLE VESKA_VEN.PRODUTO ADD CODIGO_MATERIAL NUMBER(10);
