-- Reception categories whose product comes from the weight range of the box.
ALTER TABLE VESKA_VEN.CATEGORIA_RECEPCAO_PRODUTO ADD CLASSIFICAR_POR_FAIXA_PESO NUMBER(1) DEFAULT 0;
