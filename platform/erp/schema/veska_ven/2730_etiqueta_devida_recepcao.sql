-- Box labels owed: a received box whose label is due is recorded here in the unit that receives
-- it, and the record goes when its label batch has sent the label; what a crash or a failed
-- batch left here is the station's to print again.
CREATE TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO (
  ID_ITEM_RECEPCAO_PRODUTO NUMBER(12) NOT NULL,
  ID_GANCHEIRA             NUMBER(12) DEFAULT 0 NOT NULL,
  ID_RECEPCAO_PRODUTO      NUMBER(12),
  NOME_TERMINAL            VARCHAR2(60),
  DATA_REGISTRO            DATE
);
CREATE INDEX VESKA_VEN.IX_ETIQUETA_DEVIDA_ITEM ON VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO (ID_ITEM_RECEPCAO_PRODUTO);
