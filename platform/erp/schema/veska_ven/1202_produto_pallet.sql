-- How many boxes of the product fill a pallet.
ALTER TABLE VESKA_VEN.PRODUTO ADD QUANTIDADE_CAIXA_PALLET NUMBER(5);
