-- The invoice number a received item was read under.
ALTER TABLE VESKA_VEN.ITEM_RECEPCAO_PRODUTO ADD NUMERO_NOTA_ENTRADA NUMBER(10);
