-- Labels owed by the reception stations (Oracle DDL, shipped with the plug-in).
--
-- The ERP's schema has no place for this: a box, hook-rack or pallet label that a station started
-- but whose printer never took it (a crash, a printer that stopped taking data, the program closed
-- while labels were queued) would be lost without a trace. The plug-in records each label here in
-- the unit of work that receives the box or closes the pallet, deletes the record once the printer
-- took the label (only the label batch that owns the record deletes it; a reprint takes it over),
-- and offers what is left (naming the boxes and pallets) when a reception window opens at that
-- station.
--
-- Run once, before the plug-in's reception windows are used, as the owner of VESKA_VEN (or a user
-- who may create tables and indexes in it). The plug-in's sessions need SELECT, INSERT and DELETE
-- on the table, through the application role its users enable.

CREATE TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO (
  ID_ITEM_RECEPCAO_PRODUTO NUMBER(12)   DEFAULT 0 NOT NULL,
  ID_GANCHEIRA             NUMBER(12)   DEFAULT 0 NOT NULL,
  ID_PALLET                NUMBER(12)   DEFAULT 0 NOT NULL,
  ID_RECEPCAO_PRODUTO      NUMBER(12)   NOT NULL,
  NOME_TERMINAL            VARCHAR2(60) NOT NULL,
  DATA_REGISTRO            DATE         DEFAULT SYSDATE NOT NULL,
  ID_LOTE_ETIQUETA         VARCHAR2(40)
);

-- A table created before its batch column was added takes it with
--   ALTER TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO ADD ID_LOTE_ETIQUETA VARCHAR2(40);

CREATE INDEX VESKA_VEN.IX_ETIQUETA_DEVIDA_ITEM
  ON VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO (ID_ITEM_RECEPCAO_PRODUTO);

CREATE INDEX VESKA_VEN.IX_ETIQUETA_DEVIDA_RECEPCAO
  ON VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO (ID_RECEPCAO_PRODUTO, NOME_TERMINAL);

COMMENT ON TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO IS
  'Etiquetas de recepcao iniciadas e ainda nao recebidas pela impressora, por estacao';
COMMENT ON COLUMN VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.ID_ITEM_RECEPCAO_PRODUTO IS
  'Item da caixa (ou da gancheira); 0 para a etiqueta de um pallet';
COMMENT ON COLUMN VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.ID_GANCHEIRA IS
  'Gancheira da etiqueta de gancheira; 0 para caixas e pallets';
COMMENT ON COLUMN VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.ID_PALLET IS
  'Pallet da etiqueta de pallet; 0 para caixas e gancheiras';
COMMENT ON COLUMN VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.ID_RECEPCAO_PRODUTO IS
  'Recepcao da caixa ou do pallet';
COMMENT ON COLUMN VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.NOME_TERMINAL IS
  'Estacao de trabalho que deve a etiqueta';
COMMENT ON COLUMN VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.DATA_REGISTRO IS
  'Momento em que a etiqueta foi registrada como devida';
COMMENT ON COLUMN VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.ID_LOTE_ETIQUETA IS
  'Lote de impressao dono do registro: so ele o apaga, depois que a impressora recebeu a etiqueta';

GRANT SELECT, INSERT, DELETE ON VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO TO VESKA_USER;
