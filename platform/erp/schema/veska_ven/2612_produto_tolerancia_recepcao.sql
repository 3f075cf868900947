-- The weight tolerance (percent of the invoice weight) by which a reception of a product may
-- differ from its invoice.
ALTER TABLE VESKA_VEN.PRODUTO ADD TOLERANCIA_RECEPCAO NUMBER(7,3);
