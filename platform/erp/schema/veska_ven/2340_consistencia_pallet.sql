-- The pallet an expected box travels on (a pallet barcode reads its boxes).
ALTER TABLE VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO ADD ID_PALLET NUMBER(12);
