-- A received item that is deleted (a reversal, a removed box) lets its box go: the box record no
-- longer points at the item and leaves the pallet the item put it on, so the pallet counts it no
-- more; a box of a return-to-stock reception (type N) is shipped again, as before its return.
CREATE TRIGGER "VESKA_VEN.TRG_ITEM_RECEPCAO_LOTE_ENTRADA_DEL" AFTER DELETE ON "VESKA_VEN.ITEM_RECEPCAO_PRODUTO"
BEGIN
  UPDATE "VESKA_PCP.LOTE_ENTRADA" SET EXPEDIDO = 1
   WHERE OLD.NUMERO_CAIXA IS NOT NULL AND OLD.NUMERO_CAIXA <> '' AND NUMERO_CAIXA = OLD.NUMERO_CAIXA
     AND EXISTS (SELECT 1 FROM "VESKA_VEN.RECEPCAO_PRODUTO" R
                  WHERE R.ID_RECEPCAO_PRODUTO = OLD.ID_RECEPCAO_PRODUTO AND R.TIPO_RECEPCAO = 'N');
  UPDATE "VESKA_PCP.LOTE_ENTRADA"
     SET ID_PALLET = CASE WHEN ID_PALLET = OLD.ID_PALLET THEN NULL ELSE ID_PALLET END,
         ID_ITEM_RECEPCAO_PRODUTO = NULL
   WHERE ID_ITEM_RECEPCAO_PRODUTO = OLD.ID_ITEM_RECEPCAO_PRODUTO;
END;
/
