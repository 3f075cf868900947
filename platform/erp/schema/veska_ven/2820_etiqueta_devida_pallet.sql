-- A pallet's label is owed too, from the unit that closes the pallet until its batch has sent it
-- (item and hook rack 0); the columns follow the plug-in's Oracle DDL of the table
-- (ddl/oracle/VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.sql).
ALTER TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO ADD ID_PALLET NUMBER(12) DEFAULT 0 NOT NULL;
CREATE INDEX VESKA_VEN.IX_ETIQUETA_DEVIDA_RECEPCAO ON VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO (ID_RECEPCAO_PRODUTO, NOME_TERMINAL);
