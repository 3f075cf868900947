-- Indexes the plug-in needs on the ERP's integration log (Oracle DDL, shipped with the plug-in).
--
-- The reception stations ask the log, on every box they receive, alter or remove and on every
-- open and refresh of the reception list, whether a close or undo of the reception still waits
-- for the outside ERP's answer: by the reception's key and the call's situation, and (the list)
-- by the situation alone. The log keeps every call the ERP makes to its endpoints and only grows;
-- without these indexes each of those questions reads the whole log (half a million rows cost
-- about a second per box, with the reception's write lock held meanwhile, and several seconds per
-- list open), whether or not the plant notifies an outside ERP at all.
--
-- Run once, before the plug-in's reception windows are used, as the owner of VESKA_MAT (or a user
-- who may create indexes in it). A plant whose log already has an index leading with these columns
-- keeps it and skips the statement.

CREATE INDEX VESKA_MAT.IX_INTEGRACAO_LOG_CHAVE
  ON VESKA_MAT.INTEGRACAO_LOG (CHAVE, SITUACAO);

CREATE INDEX VESKA_MAT.IX_INTEGRACAO_LOG_SITUACAO
  ON VESKA_MAT.INTEGRACAO_LOG (SITUACAO, CHAVE);
