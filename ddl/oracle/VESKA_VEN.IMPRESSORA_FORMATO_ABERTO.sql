-- Label printers left with a label format open (Oracle DDL, shipped with the plug-in).
--
-- When a station's run ends while the rest of a label is still on its way to its printer, the
-- printer keeps the start of that label in its receive buffer, and whatever it receives next would
-- complete it: the cut label would print, and the next label would come out merged into it. The
-- plug-in records such a printer here (by where its port leads: a network printer's address is the
-- same for every station that prints to it) and the next label any station sends there first
-- discards the open format; the record goes once that label got there whole.
--
-- Run once, as the owner of VESKA_VEN (or a user who may create tables in it). The plug-in's
-- sessions need SELECT, INSERT and DELETE on the table, through the application role its users
-- enable.

CREATE TABLE VESKA_VEN.IMPRESSORA_FORMATO_ABERTO (
  DESTINO       VARCHAR2(200) NOT NULL PRIMARY KEY,
  PORTA         VARCHAR2(60),
  NOME_TERMINAL VARCHAR2(60),
  DATA_REGISTRO DATE
);

COMMENT ON TABLE VESKA_VEN.IMPRESSORA_FORMATO_ABERTO IS
  'Impressoras de etiquetas com o inicio de um formato que nao terminou (descartado pela proxima etiqueta)';
COMMENT ON COLUMN VESKA_VEN.IMPRESSORA_FORMATO_ABERTO.DESTINO IS
  'Para onde a porta leva: tcp:host:porta para impressoras de rede, estacao:dispositivo para as locais';
COMMENT ON COLUMN VESKA_VEN.IMPRESSORA_FORMATO_ABERTO.PORTA IS
  'Porta da estacao que deixou o formato aberto';
COMMENT ON COLUMN VESKA_VEN.IMPRESSORA_FORMATO_ABERTO.NOME_TERMINAL IS
  'Estacao que deixou o formato aberto';
COMMENT ON COLUMN VESKA_VEN.IMPRESSORA_FORMATO_ABERTO.DATA_REGISTRO IS
  'Momento em que o formato ficou aberto';

GRANT SELECT, INSERT, DELETE ON VESKA_VEN.IMPRESSORA_FORMATO_ABERTO TO VESKA_USER;
