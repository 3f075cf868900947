-- How a product is classified ("CCO": hung on trolleys and hooks).
ALTER TABLE VESKA_VEN.PRODUTO ADD TIPO_CLASSIFICACAO VARCHAR2(3);
