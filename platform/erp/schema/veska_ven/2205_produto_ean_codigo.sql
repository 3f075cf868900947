-- The product's EAN as stored (the box read compares it left-filled with zeros to 13).
ALTER TABLE VESKA_VEN.PRODUTO_EAN ADD CODIGO_EAN VARCHAR2(20);
