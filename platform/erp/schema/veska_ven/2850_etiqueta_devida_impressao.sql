-- An owed label's record says how it was to be printed, so that the station prints it again
-- wherever the operator works, whatever window is open: the printer port or name it went to, its
-- layout, its company and whether it went through the spooler. The columns follow the plug-in's
-- Oracle DDL of the table (ddl/oracle/VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.sql).
ALTER TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO ADD PORTA_IMPRESSORA VARCHAR2(60);
ALTER TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO ADD ID_LAYOUT_EXP NUMBER(12);
ALTER TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO ADD CODIGO_EMPRESA NUMBER(6);
ALTER TABLE VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO ADD USA_SPOOL NUMBER(1) DEFAULT 0;
-- The printers whose receive buffer holds the start of a label format that never ended (the
-- station's run ended while the rest of it was on its way): the next label any station sends
-- there first discards it. The table follows the plug-in's Oracle DDL
-- (ddl/oracle/VESKA_VEN.IMPRESSORA_FORMATO_ABERTO.sql).
CREATE TABLE VESKA_VEN.IMPRESSORA_FORMATO_ABERTO (
  DESTINO       VARCHAR2(200) NOT NULL PRIMARY KEY,
  PORTA         VARCHAR2(60),
  NOME_TERMINAL VARCHAR2(60),
  DATA_REGISTRO DATE
);
