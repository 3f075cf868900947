-- The material a product is stocked as, and the weight tolerance (percent of the invoice
-- weight) a reception of it may differ from its invoice.
ALTER TABLE VESKA_VEN.PRODUTO ADD CODIGO_MATERIAL NUMBER(10);
ALTER TABLE VESKA_VEN.PRODUTO ADD TOLERANCIA_RECEPCAO NUMBER(7,3);
