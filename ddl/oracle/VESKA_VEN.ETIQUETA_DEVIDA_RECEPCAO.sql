-- Labels owed by the reception stations (Oracle DDL, shipped with the plug-in).
--
-- The ERP's schema has no place for this: a box, hook-rack or pallet label that a station started
-- but whose printer never took it (a crash, a printer that stopped taking data, the program closed
-- while labels were queued) would be lost without a trace. The plug-in records each label here in
-- the unit of work that receives the box or closes the pallet, deletes the record once the printer
-- took the label (only the label batch that owns the record deletes it; a reprint takes it over),
-- and offers what is left (naming the boxes and pallets) when a reception window opens at that
-- station, and when the printer that failed it takes labels again, whatever window is open. Each
-- record says how its label was to be printed (port, layout, company, spooler), so that it can be
-- printed again without the window that made it.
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
  ID_LOTE_ETIQUETA         VARCHAR2(40),
  PORTA_IMPRESSORA         VARCHAR2(60),
  ID_LAYOUT_EXP            NUMBER(12),
  CODIGO_EMPRESA           NUMBER(6),
  USA_SPOOL                NUMBER(1)    DEFAULT 0
);

-- A table created before its batch column was added takes it with
--   ALTER TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO ADD ID_LOTE_ETIQUETA VARCHAR2(40);
-- and one created before the columns of how its labels print takes them with
--   ALTER TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO ADD (PORTA_IMPRESSORA VARCHAR2(60),
--     ID_LAYOUT_EXP NUMBER(12), CODIGO_EMPRESA NUMBER(6), USA_SPOOL NUMBER(1) DEFAULT 0);
-- (its older records, without them, are offered by their reception's window when it opens).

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
COMMENT ON COLUMN VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.PORTA_IMPRESSORA IS
  'Porta (ou impressora) da estacao para onde a etiqueta foi enviada';
COMMENT ON COLUMN VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.ID_LAYOUT_EXP IS
  'Layout da etiqueta (VESKA_VEN.LAYOUT_EXP)';
COMMENT ON COLUMN VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.CODIGO_EMPRESA IS
  'Empresa da etiqueta';
COMMENT ON COLUMN VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.USA_SPOOL IS
  '1 quando a etiqueta vai pela fila de impressao (spooler) em vez da porta';

GRANT SELECT, INSERT, DELETE ON VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO TO VESKA_USER;
