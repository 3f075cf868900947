-- A received box keeps its weight and pieces in PESO and QUANTIDADE only: the values of the older
-- pair of columns move there (where the box has none of its own) and the older pair goes.
UPDATE "VESKA_VEN.ITEM_RECEPCAO_PRODUTO"
   SET PESO = COALESCE(PESO, PESO_LIQUIDO),
       QUANTIDADE = COALESCE(QUANTIDADE, QUANTIDADE_PECAS);
ALTER TABLE "VESKA_VEN.ITEM_RECEPCAO_PRODUTO" DROP COLUMN PESO_LIQUIDO;
ALTER TABLE "VESKA_VEN.ITEM_RECEPCAO_PRODUTO" DROP COLUMN QUANTIDADE_PECAS;
