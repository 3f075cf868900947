-- An owed label's record names the label batch that owns it (a reprint takes it over): only that
-- batch clears it once the printer took the label. The columns follow the plug-in's Oracle DDL of
-- the table (ddl/oracle/VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.sql).
ALTER TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO ADD ID_LOTE_ETIQUETA VARCHAR2(40);
