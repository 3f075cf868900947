-- The gross weight of a product's box.
ALTER TABLE VESKA_VEN.PRODUTO ADD PESO_BRUTO NUMBER(15,3);
