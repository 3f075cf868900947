-- The name the scale chooser shows for a station's scale item.
ALTER TABLE VESKA_PCP.PARAMETRO_BALANCA_ITEM ADD DESCRICAO_BALANCA VARCHAR2(60);
