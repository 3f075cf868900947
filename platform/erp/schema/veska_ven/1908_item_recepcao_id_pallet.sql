-- The pallet a received box is on (the box list shows it and its delete reopens it).
ALTER TABLE VESKA_VEN.ITEM_RECEPCAO_PRODUTO ADD ID_PALLET NUMBER(12);
