-- The running totals of a reception's items are no longer kept: the detail window's item grid
-- groups the reception's items itself. A database that had them loses the table and its triggers.
DROP TRIGGER IF EXISTS "VESKA_VEN.TRG_TOTAL_ITEM_RECEPCAO_INS";
DROP TRIGGER IF EXISTS "VESKA_VEN.TRG_TOTAL_ITEM_RECEPCAO_DEL";
DROP TRIGGER IF EXISTS "VESKA_VEN.TRG_TOTAL_ITEM_RECEPCAO_UPD";
DROP TABLE IF EXISTS "VESKA_VEN.TOTAL_ITEM_RECEPCAO";
